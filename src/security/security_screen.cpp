/*
 * Shows the security section over its parent and ties two models to two cards. Clicks and the
 * Enter key call the models, whose signals redraw the cards, so the screen decides little itself
 * beyond focus, copying and the QR picture. A user whose role is refused gets a plain frame with
 * no cards, no wiring and no requests. After construction the two-factor status loads first and
 * the journal second, and a requested scroll to the journal follows. Closing shuts both models
 * before the screen is deleted, and code that resumes after a wait checks for that.
 */
#include "security/security_screen.h"

#include "platform/clipboard_guard.h"
#include "platform/qr_codec.h"
#include "qr/qr_overlay.h"
#include "services/app_services.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The screen's QR maker, made at most once, on the first picture, and gone with the screen.
class QrEncoder : public QObject {
public:
    explicit QrEncoder(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("SecurityQrEncoder")); }
    QImage image(const QString &text, int size) const
    {
        // Fixed dark-on-light colours rather than the theme's, since QR readers expect that
        // contrast.
        return QrCodec::encode(text, size, QColor(0x10, 0x10, 0x10), Qt::white);
    }
};

} // namespace

SecurityScreen::SecurityScreen(SecurityScreenContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context))
{
    setObjectName(NAME);
    // Covers the section that opened it and keeps every tap from reaching it.
    new ParentFill(this);
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    UIKit::apply_theme(this);
    // Read once to choose the layout. The journal model asks for the role again before each load,
    // so a later sign-out is still noticed there.
    allowed_ = context_.models.role && SecurityRules::allowed(context_.models.role());
    // Both models are made even for a refused user, so `_close` can shut them without a null
    // check.
    two_factor_ = new TwoFactorModel(context_.models, this);
    journal_ = new LoginJournalModel(context_.models, this);

    if (!allowed_) {
        frame_ = SecurityView::build_denied(this);
    } else {
        frame_ = SecurityView::build_allowed(this);
        card_ = SecurityView::build_two_factor_card();
        journal_card_ = SecurityView::build_journal_card(*journal_);
        frame_.column->addWidget(card_.card);
        frame_.column->addWidget(journal_card_.card);
        frame_.column->addStretch(1);
        // Wiring comes after the cards are built, as it connects to their buttons and fields.
        _wire_two_factor();
        _wire_journal();
    }
    connect(frame_.back, &QAbstractButton::clicked, this, &SecurityScreen::_close);
    connect(frame_.done, &QAbstractButton::clicked, this, &SecurityScreen::_close);
    UIKit::watch_safe_area(this);
    // Posted to the event loop, so the first request starts after the constructor has returned.
    // Given `this` as context, the call is dropped if the screen is destroyed first.
    if (allowed_)
        QTimer::singleShot(0, this, [this] { initial_load(); });
}

void SecurityScreen::register_screen(ScreenRegistry &registry)
{
    registry.add(Screens::SECURITY, [](ScreenContext &context) -> QWidget * {
        AppServices &services = context.services;
        Session *session = &services.session();
        // The lambda reads the role from the session at each call instead of keeping a copy; it
        // holds a bare pointer, so the session has to outlive the screen.
        SecurityContext models{ApiRoute(&services.api()), [session] { return session->role(); }};
        return new SecurityScreen({models, services.system(), services.clock(), context.toasts});
    });
}

QCoro::Task<> SecurityScreen::initial_load()
{
    QPointer<SecurityScreen> self(this);
    co_await two_factor_->refresh_status();
    // During the wait the screen may have been deleted or closed; the pointer is tested first
    // because `closing_` is a member.
    if (!self || closing_)
        co_return;
    co_await journal_->load(0);
    if (!self || closing_)
        co_return;
    // Scrolls last, once both loads have ended, and does nothing unless `focus_journal` was
    // called.
    _scroll_to_journal();
}

void SecurityScreen::_wire_two_factor()
{
    using Field = TwoFactorModel::Field;
    TwoFactorModel *model = two_factor_;
    connect(model, &TwoFactorModel::changed, this, [this] { SecurityView::render(card_, *two_factor_); });
    connect(model, &TwoFactorModel::setup_opened, this, &SecurityScreen::_on_setup_opened);
    connect(model, &TwoFactorModel::disable_opened, this, [this] { card_.disable_code->setFocus(); });
    // The model names the field and the screen finds the widget: the code field for `Field::Code`,
    // the disable field for the other. The mark stays until the next attempt or a `field_reset`.
    connect(model, &TwoFactorModel::field_rejected, this, [this](Field field) {
        KitLineEdit *edit = field == Field::Code ? card_.code : card_.disable_code;
        UIKit::invalid(edit, true);
        edit->setFocus();
    });
    connect(model, &TwoFactorModel::field_reset, this, [this](Field field) {
        KitLineEdit *edit = field == Field::Code ? card_.code : card_.disable_code;
        edit->clear();
        UIKit::invalid(edit, false);
    });
    connect(model, &TwoFactorModel::toast, this, [this](const QString &text, bool error) {
        context_.toasts.show(error ? ToastKind::Error : ToastKind::Info, text);
    });

    connect(card_.enable, &QAbstractButton::clicked, this, [this] { two_factor_->start_setup(); });
    connect(card_.disable, &QAbstractButton::clicked, this, [this] { two_factor_->open_disable(); });
    // Shared by the button and the Enter key. The error mark is removed before the attempt, so it
    // returns only if the model rejects the field again.
    auto enable = [this] {
        UIKit::invalid(card_.code, false);
        two_factor_->enable(card_.code->text());
    };
    connect(card_.confirm, &QAbstractButton::clicked, this, enable);
    connect(card_.code, &QLineEdit::returnPressed, this, enable);
    connect(card_.setup_cancel, &QAbstractButton::clicked, this, [this] { two_factor_->cancel_setup(); });
    auto disable = [this] {
        UIKit::invalid(card_.disable_code, false);
        two_factor_->disable(card_.disable_code->text());
    };
    connect(card_.disable_confirm, &QAbstractButton::clicked, this, disable);
    connect(card_.disable_code, &QLineEdit::returnPressed, this, disable);
    connect(card_.disable_cancel, &QAbstractButton::clicked, this, [this] { two_factor_->cancel_disable(); });

    connect(card_.copy_codes, &QAbstractButton::clicked, this, [this] {
        // The codes come from the model, one per line; the secret and the link below are read back
        // from the fields that `_on_setup_opened` filled.
        _copy(two_factor_->recovery_codes().join(QLatin1Char('\n')), QStringLiteral("Коды восстановления скопированы"),
              QStringLiteral("Кодов восстановления нет"));
    });
    connect(card_.copy_secret, &QAbstractButton::clicked, this, [this] {
        _copy(card_.secret->text().trimmed(), QStringLiteral("Секрет скопирован"),
              QStringLiteral("Секрет ещё не получен"));
    });
    connect(card_.copy_link, &QAbstractButton::clicked, this, [this] {
        _copy(card_.link->text().trimmed(), QStringLiteral("Ссылка otpauth скопирована"),
              QStringLiteral("Ссылка ещё не получена"));
    });
}

void SecurityScreen::_wire_journal()
{
    // A successful load emits both signals, so the card is rendered twice in a row. Only the
    // second passes true, as `page_shown` is the one that means new rows; a start or a failure
    // passes false.
    connect(journal_, &LoginJournalModel::changed, this,
            [this] { SecurityView::render(journal_card_, *journal_, false); });
    connect(journal_, &LoginJournalModel::page_shown, this,
            [this] { SecurityView::render(journal_card_, *journal_, true); });
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on without
    // being awaited.
    connect(journal_card_.refresh, &QAbstractButton::clicked, this, [this] { journal_->refresh(); });
    connect(journal_card_.newer, &QAbstractButton::clicked, this, [this] { journal_->newer(); });
    connect(journal_card_.older, &QAbstractButton::clicked, this, [this] { journal_->older(); });
}

void SecurityScreen::_on_setup_opened()
{
    // The texts are set before the cursor is moved, because setText puts the cursor at the end.
    card_.secret->setText(two_factor_->secret());
    card_.link->setText(two_factor_->otpauth_url());
    // Read from the start, as it is typed into an authenticator.
    card_.secret->setCursorPosition(0);
    card_.link->setCursorPosition(0);
    SecurityView::render(card_, *two_factor_);
    _apply_qr(two_factor_->otpauth_url());
    card_.code->setFocus();
}

void SecurityScreen::_apply_qr(const QString &link)
{
    // The old picture goes first, so each early return below leaves no QR of an earlier setup on
    // show.
    card_.qr->set_image(QImage());
    card_.qr->hide();
    if (link.isEmpty()) {
        card_.qr_hint->setText(QStringLiteral("QR недоступен — введите секрет или ссылку вручную."));
        return;
    }
    // No encoder is made once closing has begun. If none existed before, the pointer stays null
    // and the next check falls back to typing by hand.
    if (!qr_encoder_ && !closing_)
        qr_encoder_ = new QrEncoder(this);
    auto *encoder = static_cast<QrEncoder *>(qr_encoder_.data());
    if (!encoder) {
        card_.qr_hint->setText(QStringLiteral("QR недоступен — введите секрет или ссылку вручную."));
        return;
    }
    const QImage image = encoder->image(link, QR_SIZE);
    // Without a picture the QR stays hidden, and the secret in its field is still enough to finish
    // the setup.
    if (image.isNull()) {
        card_.qr_hint->setText(QStringLiteral("Не удалось построить QR — введите секрет вручную."));
        return;
    }
    card_.qr->set_image(image);
    card_.qr->show();
    card_.qr_hint->setText(QStringLiteral("Отсканируйте QR в приложении-аутентификаторе."));
}

void SecurityScreen::_copy(const QString &text, const QString &done, const QString &nothing)
{
    // Blank text leaves the clipboard as it was and shows the caller's `nothing` message as an
    // error.
    if (text.trimmed().isEmpty()) {
        context_.toasts.show(ToastKind::Error, nothing);
        return;
    }
    // Each of these lets someone past the second factor: none stays on the clipboard.
    ClipboardGuard::copy_secret(context_.clock, context_.system, text);
    context_.toasts.show(ToastKind::Info, done);
}

void SecurityScreen::focus_journal()
{
    // The wish is remembered, so a call made before the screen is visible is served at the end of
    // `initial_load`. On a visible screen the scroll is posted at once.
    focus_pending_ = true;
    if (isVisible())
        QTimer::singleShot(0, this, &SecurityScreen::_scroll_to_journal);
}

void SecurityScreen::_scroll_to_journal()
{
    if (!focus_pending_)
        return;
    // Cleared before scrolling, so when the posted call and `initial_load` both get here, the
    // first one scrolls and the second does nothing.
    focus_pending_ = false;
    // A refused user has no journal card, and the request then ends without a scroll.
    if (frame_.scroll && journal_card_.card)
        UIKit::scroll_into_view(frame_.scroll, journal_card_.card, this);
}

void SecurityScreen::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        _close();
        // Accepted so that the key does not travel on to the parent and act there as well.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SecurityScreen::_close()
{
    // The back button, the done button and the back key all lead here; a second call must not emit
    // `closed` again.
    if (closing_)
        return;
    // Set before anything else, so a `closed` listener that calls back in returns at once and a
    // resumed `initial_load` stops.
    closing_ = true;
    // Shut before the signal goes out: a journal reply that arrives between now and the deletion
    // no longer redraws the card.
    two_factor_->shut();
    journal_->shut();
    emit closed();
    hide();
    // Focus goes back to the parent, as the hidden screen can no longer take keys.
    if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    // Deferred because this usually runs inside a signal or key event of the screen's own widgets,
    // which must outlive the handler.
    deleteLater();
}
