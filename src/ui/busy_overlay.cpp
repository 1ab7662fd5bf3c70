#include "ui/busy_overlay.h"

#include "ui/anim_motion.h"
#include "ui/kit_motion.h"
#include "ui/kit_widgets.h"
#include "ui/layer_host.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Above the host's other children, but on a window still below the window's drawing layers
// (toasts, maintenance), which lie above every screen.
void raise_over_host(BusyOverlay *overlay)
{
    overlay->raise();
    LayerHost *host = LayerHost::of(overlay);
    if (host && host->window() == overlay->parentWidget())
        host->restack();
}

class BusyDim final : public QWidget {
public:
    explicit BusyDim(QWidget *parent) : QWidget(parent), alpha_(UIKit::DIM_ALPHA)
    {
        setObjectName(QStringLiteral("__busy_dim"));
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor dim(Qt::black);
        dim.setAlphaF(float(alpha_));
        painter.fillRect(rect(), dim);
    }

private:
    double alpha_;
};

} // namespace

BusyOverlay::BusyOverlay(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(NAME));
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    // Takes the focus from what it covers, so that keys do not act under it either.
    setFocusPolicy(Qt::StrongFocus);

    auto *dim = new BusyDim(this);
    new ParentFill(dim);
    auto *centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("__busy_centre"));
    centre->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto *centring = new QVBoxLayout(centre);
    centring->setContentsMargins(0, 0, 0, 0);

    auto *panel = new KitPanel(UIKit::_box(UIKit::SURFACE, 18));
    panel->setObjectName(QStringLiteral("__busy_panel"));
    panel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    panel->column()->setSpacing(UIKit::px(10));
    KitSpinner *spinner = UIKit::spinner(30, UIKit::ACCENT);
    spinner->setObjectName(QStringLiteral("__busy_spinner"));
    panel->column()->addWidget(spinner, 0, Qt::AlignHCenter);
    label_ = UIKit::muted(text, 14);
    label_->setObjectName(QString::fromLatin1(TEXT_NAME));
    label_->setAlignment(Qt::AlignCenter);
    panel->column()->addWidget(label_, 0, Qt::AlignHCenter);
    centring->addWidget(panel, 0, Qt::AlignCenter);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The dim lies under the centring box; both fill the overlay.
    dim->lower();
    stack->addWidget(centre);
    new ParentFill(this, [this](QWidget *, QEvent *event) {
        if (!event || event->type() != QEvent::ChildAdded)
            return;
        // Widgets the host gains later must not cover the overlay.
        QPointer<BusyOverlay> guard(this);
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard)
                    raise_over_host(guard);
            },
            Qt::QueuedConnection);
    });
}

BusyOverlay::~BusyOverlay()
{
    if (filtering_)
        qApp->removeEventFilter(this);
}

QString BusyOverlay::text() const
{
    return label_->text();
}

void BusyOverlay::set_text(const QString &text)
{
    label_->setText(text);
}

BusyOverlay *BusyOverlay::of(const QWidget *host)
{
    if (!host)
        return nullptr;
    return host->findChild<BusyOverlay *>(QString::fromLatin1(NAME), Qt::FindDirectChildrenOnly);
}

void BusyOverlay::set_busy(QWidget *host, bool on, const QString &text)
{
    if (!host)
        return;
    BusyOverlay *overlay = of(host);
    if (on) {
        if (overlay) {
            // An overlay on its way out is kept: the host stays covered while the new request runs.
            overlay->leaving_ = false;
            overlay->set_text(text);
            overlay->take_focus();
            return;
        }
        overlay = new BusyOverlay(text, host);
        overlay->show();
        raise_over_host(overlay);
        overlay->take_focus();
        return;
    }
    if (!overlay || overlay->leaving_)
        return;
    overlay->leaving_ = true;
    // At once, not with the removal: a screen drawn anew before then keeps the keys where they were.
    overlay->give_focus_back();
    QPointer<BusyOverlay> guard(overlay);
    QMetaObject::invokeMethod(
        overlay,
        [guard] {
            if (guard && guard->leaving_)
                delete guard.data();
        },
        Qt::QueuedConnection);
}

void BusyOverlay::take_focus()
{
    QWidget *host = parentWidget();
    QWidget *focus = host ? host->window()->focusWidget() : nullptr;
    if (!focus || focus == this || !(focus == host || host->isAncestorOf(focus)))
        return;
    return_focus_ = focus;
    setFocus(Qt::OtherFocusReason);
}

void BusyOverlay::give_focus_back()
{
    // Left alone, Qt would pass the keys on to whatever control comes next.
    QWidget *back = return_focus_;
    if (window()->focusWidget() == this && back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
}

bool BusyOverlay::event(QEvent *event)
{
    switch (event->type()) {
    // Nothing under the overlay can be pressed.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        event->accept();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

bool BusyOverlay::covers(const QObject *receiver) const
{
    const QWidget *host = parentWidget();
    if (!host || !receiver || !receiver->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(receiver);
    return (widget == host || host->isAncestorOf(widget)) && widget != this && !isAncestorOf(widget);
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted: no shortcut of the window acts for a control that is covered.
        if (covers(watched)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        if (covers(watched)) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
}

void BusyOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!filtering_) {
        // Keys go to the focus widget, wherever the overlay lies; the focus stays where it was
        // and acts again once the overlay is gone.
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    if (faded_)
        return;
    faded_ = true;
    KitTransform::of(this)->set_opacity(0.0);
    auto *motion = new AnimMotion(this, {}, QEasingCurve::OutQuad);
    motion->step({AnimMotion::Track{[] { return 0.0; }, 1.0, FADE_IN,
                                    [this](double v) { KitTransform::of(this)->set_opacity(v); }}});
    motion->start();
}
