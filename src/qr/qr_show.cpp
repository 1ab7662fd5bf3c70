/*
 * Fills a card with one user's sign-in data and offers the same data as text for the clipboard.
 * show_credentials drives it: QrShowRules::read parses the record, the labels take its fields, a
 * QR picture is looked for, and the text behind both copy buttons is put together. The picture is
 * encoded on the device from the payload first, and the PNG carried in the record is tried when
 * that gives nothing. The widgets are built once in the constructor, so a later call has to
 * overwrite or hide whatever the previous record left. Once _close has run, further records are
 * ignored.
 */
#include "qr/qr_show.h"

#include "platform/clipboard_guard.h"
#include "platform/clock.h"
#include "platform/qr_codec.h"
#include "platform/system_services.h"
#include "services/app_services.h"
#include "services/toast_sink.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

using namespace QrViews;

namespace {

const QString kTitle = QStringLiteral("Данные для входа");
const QString kEmpty = QStringLiteral("—");

QString or_dash(const QString &value)
{
    return value.isEmpty() ? kEmpty : value;
}

// The accent unless it is too light to read against white.
QColor qr_foreground()
{
    const QColor accent = UIKit::ACCENT;
    // Weighted brightness from 0 to 1, with green counting most. White gives 1.0 and is replaced;
    // #FF6B00 gives about 0.2126 + 0.7152 * 0.42 = 0.51 and would pass.
    const double luminance = 0.2126 * accent.redF() + 0.7152 * accent.greenF() + 0.0722 * accent.blueF();
    return luminance > 0.75 ? QColor(QrShowScreen::QR_ACCENT_FALLBACK) : accent;
}

} // namespace

// The context is a set of references, so the clock, the system services and the toast sink must
// outlive the screen.
QrShowScreen::QrShowScreen(QrShowContext context, QWidget *parent) : QrOverlay(0.65, parent), context_(context)
{
    setObjectName(QStringLiteral("QrShow"));
    // Its openers add it as a child and show it: it covers their whole window from then on.
    new ParentFill(this);
    _build();
    // Shown only through show_credentials.
    hide();
}

void QrShowScreen::register_screen(ScreenRegistry &registry)
{
    registry.add(Screens::QR_SHOW, [](ScreenContext &context) -> QWidget * {
        AppServices &services = context.services;
        return new QrShowScreen({services.clock(), services.system(), context.toasts});
    });
}

// Builds a caption above a value label and returns the box holding both. The label itself goes out
// through value, which is how _build fills the members that show_credentials writes to later. It
// starts as a dash and can be selected, so a single value can be taken without the copy button.
QWidget *QrShowScreen::_value(const char *caption, const char *name, QLabel **value, bool large)
{
    QWidget *box = UIKit::vbox(2);
    QLayout *layout = box->layout();
    layout->addWidget(UIKit::wrapped_muted(QString::fromUtf8(caption)));
    QLabel *label = named(UIKit::wrapped(kEmpty), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (large)
        label->setFont(UIKit::bold_font(UIKit::TITLE_FONT_SIZE + 6));
    layout->addWidget(label);
    *value = label;
    return box;
}

void QrShowScreen::_build()
{
    QVBoxLayout *column = card_layout();
    title_ = named(UIKit::wrap(UIKit::title(kTitle)), "QrShowTitle");
    column->addWidget(title_);
    column->addWidget(named(UIKit::wrapped_muted(QStringLiteral(
                                "Передайте эти данные ученику. Одноразовый код и QR действуют ограниченное время.")),
                            "QrShowHint"));
    column->addWidget(_value("Логин", "QrShowLogin", &login_));
    column->addWidget(_value("Пароль", "QrShowPassword", &password_value_));
    column->addWidget(_value("Одноразовый код", "QrShowOtp", &otp_, true));
    expiry_ = named(UIKit::wrapped_muted(QString()), "QrShowExpiry");
    column->addWidget(expiry_);

    const int side = UIKit::px(240);
    picture_ = named(new QrPicture(side, side), "QrShowPicture");
    // Hidden is the state that stands for "no picture": qr_image() relies on it, so the picture
    // must be shown and hidden together with setting and clearing its image.
    picture_->hide();
    column->addWidget(picture_);
    source_ = named(UIKit::wrapped_muted(QString()), "QrShowSource");
    column->addWidget(source_);
    column->addWidget(_value("Код из QR (можно ввести вручную)", "QrShowPayload", &payload_));

    // Stacked rather than in a row: three Russian captions do not fit side by side on a phone
    // at the larger UI scales.
    QWidget *buttons = UIKit::vbox(8);
    KitButton *copy = named(UIKit::button(QStringLiteral("Копировать"), true), "QrCopyButton");
    KitButton *share = named(UIKit::button(QStringLiteral("Поделиться")), "QrShareButton");
    KitButton *close = named(UIKit::button(QStringLiteral("Закрыть")), "QrCloseButton");
    for (KitButton *button : {copy, share, close}) {
        buttons->layout()->addWidget(button);
    }
    connect(copy, &QPushButton::clicked, this, [this] {
        _copy(QStringLiteral("Данные скопированы в буфер обмена"), QStringLiteral("Нечего копировать"));
    });
    // Sharing is the same clipboard copy with other toasts; the user pastes the text into a
    // messenger by hand.
    connect(share, &QPushButton::clicked, this, [this] {
        _copy(QStringLiteral("Данные скопированы — вставьте их в мессенджер"), QStringLiteral("Нечего отправить"));
    });
    connect(close, &QPushButton::clicked, this, &QrShowScreen::_close);
    column->addWidget(buttons);
}

void QrShowScreen::show_credentials(const QJsonObject &data)
{
    // A screen that is closing already has its deletion queued, so it must not be filled and shown
    // again.
    if (data.isEmpty() || closing_)
        return;
    const Credentials credentials = QrShowRules::read(data);
    // Written on every call, so a record without a name does not keep the name of the user shown
    // before.
    title_->setText(
        credentials.full_name.isEmpty() ? kTitle : QStringLiteral("Данные для входа: %1").arg(credentials.full_name));
    login_->setText(or_dash(credentials.login));
    password_value_->setText(or_dash(credentials.password));
    otp_->setText(or_dash(credentials.otp));
    payload_->setText(or_dash(credentials.payload));

    const QString expiry = QrShowRules::expiry_text(credentials.otp_expires_at);
    // expiry_text hands back a value it cannot parse as it came, so this line may show raw text
    // instead of a formatted date.
    expiry_->setText(expiry.isEmpty() ? QString() : QStringLiteral("Код действует до: %1").arg(expiry));
    expiry_->setVisible(!expiry.isEmpty());

    // When encoding fails, the fallback must run even if the record has no PNG, because it is also
    // what removes the picture of an earlier record.
    if (!_make_qr(credentials.payload))
        _use_server_png(credentials);

    // Both members describe the same record and have to change together. A record with a login
    // alone gives a copy text but no secret, so its copy is not scheduled for clearing.
    copy_text_ = QrShowRules::copy_text(credentials);
    holds_secret_ = !credentials.password.isEmpty() || !credentials.otp.isEmpty() || !credentials.payload.isEmpty();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

QImage QrShowScreen::qr_image() const
{
    // isHidden() looks at the picture's own flag, not at whether it can be seen on screen, so the
    // image is returned even while the whole screen is still hidden.
    return picture_->isHidden() ? QImage() : picture_->image();
}

// Returns false for a blank payload or one the encoder gives no image for, and then leaves picture
// and source line untouched for _use_server_png to settle. Trimming affects the encoded text only;
// the payload label shows the value as read.
bool QrShowScreen::_make_qr(const QString &payload)
{
    const QString text = payload.trimmed();
    if (text.isEmpty())
        return false;
    const QImage image = QrCodec::encode(text, QR_SIZE, qr_foreground(), Qt::white);
    if (image.isNull())
        return false;
    picture_->set_image(image);
    picture_->show();
    _set_source(QStringLiteral("QR сформирован на устройстве"), false);
    return true;
}

void QrShowScreen::_use_server_png(const Credentials &credentials)
{
    // Cleared before anything is decoded, so that each early return below leaves no stale QR code
    // on the card.
    picture_->hide();
    picture_->set_image({});
    const QString text = QrShowRules::png_text(credentials.png_base64);
    if (text.isEmpty()) {
        // The hint to dictate the code appears only when the payload field has something to
        // dictate; otherwise the source line disappears.
        _set_source(credentials.payload.isEmpty() ? QString()
                                                  : QStringLiteral("QR-картинки нет — продиктуйте код из поля выше"),
                    false);
        return;
    }
    const QByteArray bytes = QrShowRules::png_bytes(text);
    // Text that is not Base64 and bytes that are not a PNG both end as a null image, so one check
    // covers both.
    const QImage image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes, "PNG");
    if (image.isNull()) {
        _set_source(QStringLiteral("QR-картинку не удалось прочитать"), true);
        return;
    }
    picture_->set_image(image);
    picture_->show();
    _set_source(QStringLiteral("QR получен с сервера"), false);
}

void QrShowScreen::_set_source(const QString &text, bool danger)
{
    source_->setText(text);
    source_->setVisible(!text.isEmpty());
    // The colour is set each time because the label is reused: a red error would otherwise carry
    // over to the next record.
    UIKit::set_text_color(source_, danger ? UIKit::DANGER : UIKit::MUTED);
}

void QrShowScreen::_copy(const QString &done, const QString &nothing)
{
    if (copy_text_.isEmpty()) {
        context_.toasts.show(ToastKind::Error, nothing);
        return;
    }
    context_.system.set_clipboard_text(copy_text_);
    context_.toasts.show(ToastKind::Info, done);
    // The password, the one-time code and the login link each let someone in: none of them is
    // left on the clipboard for longer than the paste takes.
    if (holds_secret_)
        ClipboardGuard::clear_later(context_.clock, context_.system, copy_text_, CLIPBOARD_CLEAR_MS);
}

void QrShowScreen::_close()
{
    if (closing_)
        return;
    // Set before the signal, so a listener that leads back here returns at once and closed() is
    // emitted only once. deleteLater leaves the object alive until control is back in the event
    // loop, which lets the button click that called this method finish.
    closing_ = true;
    emit closed();
    hide();
    deleteLater();
}
