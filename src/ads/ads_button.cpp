/*
 * Runs one rewarded advert request per press and shows its progress on the button's label. A press
 * binds to the service's signals, waits for initialisation if needed, then asks for the advert; a
 * reward, a closed advert or a refusal brings the button back to idle. Subscriptions last from the
 * press until the next bind or until the button leaves the screen, so a request may finish in the
 * service without the button hearing of it. Text changes and resizes both go through _fit_text().
 */
#include "ads/ads_button.h"

#include "ads/ads_service.h"
#include "services/toast_sink.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QShowEvent>

AdsButton::AdsButton(AdsService &service, ToastSink *toasts, QWidget *parent)
    : KitButton(DEFAULT_TEXT, LookKind::PushButton, parent), toasts_(toasts), service_(&service)
{
    setObjectName(QStringLiteral("AdsButton"));
    connect(this, &QAbstractButton::clicked, this, &AdsButton::_on_press);
}

AdsButton::~AdsButton()
{
    // Cuts the connections while the members their handlers use still exist; QObject's own
    // destructor would do so only after those are destroyed.
    _unbind();
}

void AdsButton::set_label(const QString &text)
{
    // A blank label falls back to the default text; any other is kept as given, with its outer
    // spaces.
    base_label_ = text.trimmed().isEmpty() ? DEFAULT_TEXT : text;
    _set_text(base_label_);
}

void AdsButton::showEvent(QShowEvent *event)
{
    KitButton::showEvent(event);
    // A window coming back from the task switcher is not the button entering a screen.
    if (!event->spontaneous() && !entered_)
        _on_enter();
}

void AdsButton::hideEvent(QHideEvent *event)
{
    KitButton::hideEvent(event);
    // A spontaneous hide, such as minimising the window, keeps the subscriptions, so a running
    // request can still report back.
    if (!event->spontaneous() && entered_)
        _on_leave();
}

void AdsButton::_on_enter()
{
    entered_ = true;
    const bool first = !ever_entered_;
    ever_entered_ = true;
    if (first) {
        // A label set before the button is shown becomes its base label.
        if (text().trimmed().isEmpty())
            _set_text(base_label_);
        else
            base_label_ = text();
    } else if (busy_) {
        // The request it followed went on without it; it comes back idle with its own label,
        // not with the "loading" text of a request it no longer hears about.
        _set_text(base_label_);
    }
    busy_ = false;
    waiting_init_ = false;
    setEnabled(true);
}

void AdsButton::_on_leave()
{
    entered_ = false;
    _unbind();
}

void AdsButton::_bind(AdsService *service)
{
    // Drops the old subscriptions first, so a second press does not make one signal run its
    // handler twice.
    _unbind();
    bound_ = service;
    if (!service)
        return;
    subscriptions_ << connect(service, &AdsService::rewarded_granted, this,
                              [this](const QString &, int) { _back_to_idle(THANKS_TEXT); });
    subscriptions_ << connect(service, &AdsService::ad_unavailable, this, [this](const QString &reason) {
        _back_to_idle(base_label_);
        _show_error(reason);
    });
    subscriptions_ << connect(service, &AdsService::ad_closed, this, [this] { _back_to_idle(base_label_); });
}

void AdsButton::_unbind()
{
    for (const QMetaObject::Connection &connection : std::as_const(subscriptions_))
        disconnect(connection);
    subscriptions_.clear();
    if (init_wait_)
        disconnect(init_wait_);
    waiting_init_ = false;
    // With no bound service and waiting_init_ cleared, a late initialisation outcome can no longer
    // start an advert.
    bound_ = nullptr;
}

void AdsButton::_on_press()
{
    if (busy_)
        return;
    AdsService *service = service_.data();
    // Bound before the initialisation check, because _init_failed() reads the error text from the
    // bound service.
    _bind(service);
    busy_ = true;
    setEnabled(false);

    if (!service || !service->is_inited()) {
        // Kept apart from the base label: after an earlier reward this may be the thanks text, and
        // a failed initialisation puts back exactly what was shown.
        label_before_init_ = text();
        _set_text(PREPARING_TEXT);
        if (!service || service->init_failed()) {
            _init_failed();
            return;
        }
        // The flag and the connection must be in place before init_sdk(), which may emit
        // init_ready before it returns.
        waiting_init_ = true;
        init_wait_ = connect(service, &AdsService::init_ready, this, &AdsButton::_on_init_outcome);
        service->init_sdk();
        // A build without the plugin fails inside init_sdk; the outcome has been taken then.
        return;
    }
    _request_advert();
}

void AdsButton::_on_init_outcome(bool ok)
{
    if (!waiting_init_)
        return;
    waiting_init_ = false;
    // One outcome serves one press; a later init_ready must not request a second advert.
    disconnect(init_wait_);
    if (!ok) {
        _init_failed();
        return;
    }
    _request_advert();
}

void AdsButton::_init_failed()
{
    busy_ = false;
    setEnabled(true);
    _set_text(label_before_init_);
    // A null bound service means there was none at the press or it has since been destroyed. A
    // service with a blank error gives the no-connection text instead.
    QString reason = bound_ ? bound_->last_error() : AdsRules::NO_PLUGIN_TEXT;
    if (reason.trimmed().isEmpty())
        reason = NO_CONNECTION_TEXT;
    _show_error(reason);
}

void AdsButton::_request_advert()
{
    // Set before the request, since the service may refuse at once; setting it afterwards would
    // cover the idle label with the loading text.
    _set_text(LOADING_TEXT);
    if (bound_)
        bound_->show_rewarded();
}

void AdsButton::_back_to_idle(const QString &label)
{
    busy_ = false;
    setEnabled(true);
    _set_text(label);
}

void AdsButton::_show_error(const QString &reason)
{
    if (toasts_)
        toasts_->show(ToastKind::Error, UNAVAILABLE_PREFIX + reason);
}

void AdsButton::resizeEvent(QResizeEvent *event)
{
    KitButton::resizeEvent(event);
    _fit_text();
}

void AdsButton::_set_text(const QString &text)
{
    setText(text);
    _fit_text();
}

// Starts from the parent's font each time, not from the button's current one, so a label shrunk
// for a narrow width grows back when there is room.
void AdsButton::_fit_text()
{
    // A wrapping button has room for its label at the normal size.
    if (word_wrap()) {
        const QFont normal = parentWidget() ? parentWidget()->font() : QApplication::font();
        if (normal != font())
            setFont(normal);
        return;
    }
    // Before layout there is no width to measure against; resizeEvent() comes back here once there
    // is.
    if (width() <= 0)
        return;
    const ControlLook l = look();
    const QMargins margins =
        l.normal ? StylePaint::scaled(l.normal->content_margin, UIKit::scale_factor()) : QMargins();
    // A width of 300 with side margins of 16 each leaves 268 for the text.
    const int available = width() - margins.left() - margins.right();
    QFont fitted = parentWidget() ? parentWidget()->font() : QApplication::font();
    const int smallest = UIKit::px(UIKit::CAPTION_FONT_SIZE - 2);
    // Six steps at most, so the text may still be too wide at the end. A 16 pixel font goes no
    // lower than 10, or stops earlier at the smallest size.
    for (int step = 0; step < 6 && QFontMetrics(fitted).horizontalAdvance(text()) > available; ++step) {
        if (fitted.pixelSize() > 0) {
            if (fitted.pixelSize() <= smallest)
                break;
            fitted.setPixelSize(fitted.pixelSize() - 1);
        } else {
            // A font set in points reports a pixel size of -1, so it shrinks by 6% a step: 12 pt
            // ends near 8.3 pt after six steps.
            fitted.setPointSizeF(fitted.pointSizeF() * 0.94);
        }
    }
    // Setting a font can trigger a new layout and another resize; skipping an unchanged one keeps
    // that from going round again.
    if (fitted != font())
        setFont(fitted);
}
