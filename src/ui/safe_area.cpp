/*
 * Keeps screens clear of the display's unsafe edges by turning them into margins. apply_safe_area
 * reads the edges in window pixels, converts them to UI units and adds them to a root's marked
 * margin container or, without one, to the root itself. The margins a widget had at first are
 * recorded in a property on it, and each application starts from that record, so repeated calls
 * don't add up. A watcher applies the area again on resize, and SafeAreaFrame joins all this into
 * a holder for one screen; a root inside a frame leaves the margins to it.
 */
#include "ui/safe_area.h"

#include "platform/system_services.h"
#include "settings/ui_scale.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QEvent>
#include <QLayout>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Stands in for the display's edges, which are one for the whole process as the screen is.
std::optional<QMarginsF> g_override;

constexpr const char *WATCH_EXTRA_TOP = "__safe_area_extra_top";

// A map, so that the margins fit in a dynamic property; margins_from reads it back, taking a
// missing side as 0.
QVariantMap margins_record(const QMargins &m)
{
    return {{QStringLiteral("left"), m.left()},
            {QStringLiteral("top"), m.top()},
            {QStringLiteral("right"), m.right()},
            {QStringLiteral("bottom"), m.bottom()}};
}

QMargins margins_from(const QVariantMap &r)
{
    return QMargins(r.value(QStringLiteral("left")).toInt(), r.value(QStringLiteral("top")).toInt(),
                    r.value(QStringLiteral("right")).toInt(), r.value(QStringLiteral("bottom")).toInt());
}

QWidget *first_margin_container(QWidget *root)
{
    // Looks at direct children only: a container deeper down belongs to some other root.
    for (QObject *child : root->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget->property(SafeArea::MARGIN_CONTAINER_MARK).toBool())
            return widget;
    }
    return nullptr;
}

// The safe-area frame that holds widget somewhere below it, in the same window.
QWidget *enclosing_frame(QWidget *widget)
{
    // Starts at the parent, so a frame never finds itself and the call that apply_safe_area makes
    // on the frame comes to an end.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->property(SafeArea::FRAME_MARK).toBool())
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Takes back what earlier applications gave a root built before it went into a frame: its own
// base margins hold there, the frame carrying the safe ones.
void release(QWidget *root)
{
    if (const QVariant mark = root->property(SafeArea::OFFSETS_MARK); mark.isValid()) {
        root->setContentsMargins(margins_from(mark.toMap()));
        // An invalid value removes the property, so a later application outside a frame records
        // the margins afresh.
        root->setProperty(SafeArea::OFFSETS_MARK, QVariant());
    }
    QWidget *container = first_margin_container(root);
    if (!container)
        return;
    if (const QVariant mark = container->property(SafeArea::MARGIN_MARK); mark.isValid()) {
        const QMargins base = margins_from(mark.toMap());
        if (QLayout *layout = container->layout())
            layout->setContentsMargins(base);
        else
            container->setContentsMargins(base);
        container->setProperty(SafeArea::MARGIN_MARK, QVariant());
    }
}

// Re-applies the safe area whenever a watched root changes its size.
class SafeAreaWatcher final : public QObject {
public:
    explicit SafeAreaWatcher(QWidget *root) : QObject(root), root_(root)
    {
        setObjectName(QStringLiteral("__safe_area_watch"));
        root->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == root_ && event->type() == QEvent::Resize)
            SafeArea::apply_safe_area(root_, root_->property(WATCH_EXTRA_TOP).toInt());
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> root_;
};

// The unsafe edges of a window in its own pixels; none when the platform reports no usable area.
QMarginsF insets_of(const std::optional<SystemServices::SafeArea> &area)
{
    if (!area)
        return {};
    const QSize window = area->window;
    const QRect safe = area->safe;
    if (window.width() <= 0 || window.height() <= 0 || safe.width() <= 0 || safe.height() <= 0)
        return {};
    // Clamped because the safe rectangle may reach past the window. For a window 2400 high with a
    // safe part from y = 90, 2250 high, the top is 90 and the bottom 2400 - 2340 = 60.
    const auto limit = [](int v, int max) { return double(std::clamp(v, 0, max)); };
    const QMarginsF insets(limit(safe.x(), window.width()), limit(safe.y(), window.height()),
                           limit(window.width() - (safe.x() + safe.width()), window.width()),
                           limit(window.height() - (safe.y() + safe.height()), window.height()));
    return insets;
}

} // namespace

// The box comes back without a parent, so the caller has to give it one.
QWidget *SafeArea::margin_container(const QMargins &margins)
{
    auto *box = new QWidget;
    box->setProperty(MARGIN_CONTAINER_MARK, true);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return box;
}

// In window pixels, unlike the result of apply_safe_area, which is in UI units.
QMarginsF SafeArea::safe_area_insets()
{
    if (g_override)
        return *g_override;
    return insets_of(KitPlatform::system().safe_area());
}

// Takes left, top, right and bottom in window pixels; a null value gives the display's own edges
// back. Other input is ignored and leaves the override in force as it was.
void SafeArea::set_safe_area_override(const QVariant &value)
{
    if (value.isNull()) {
        g_override.reset();
        return;
    }
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return;
    const QVariantList list = value.toList();
    if (list.size() != 4)
        return;
    // Gathered here first, so a bad item halfway through doesn't leave a half-changed override.
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const QVariant &item = list[i];
        const int type = item.typeId();
        const bool number = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
            type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::Float;
        if (!number)
            return;
        v[i] = item.toDouble();
        if (!std::isfinite(v[i]))
            return;
    }
    g_override = QMarginsF(v[0], v[1], v[2], v[3]);
}

QMargins SafeArea::apply_safe_area(QWidget *root, int extra_top)
{
    if (!root)
        return {};
    // With both the frame and the root inset, the unsafe edge would be left free twice.
    if (QWidget *frame = enclosing_frame(root))
        return apply_safe_area(frame);
    // One query: on a phone each one walks the platform's window objects.
    const std::optional<SystemServices::SafeArea> area = KitPlatform::system().safe_area();
    QMarginsF insets = g_override ? *g_override : insets_of(area);
    if (!insets.isNull()) {
        // Window pixels to UI units: the view is the window's logical size before the UI scale.
        const QSize window_px = area ? area->window : root->window()->size() * root->devicePixelRatio();
        const double factor = UiScale::factor();
        const QSizeF view = QSizeF(root->window()->size()) / factor;
        if (window_px.width() > 0 && window_px.height() > 0 && view.width() > 0 && view.height() > 0) {
            // For a window of 360 by 800 logical px, 1080 by 2400 in the platform's pixels, at a
            // UI scale of 1.25, the view is 288 by 640. sy is then 640 / 2400, and a top edge of
            // 90 becomes 24 units.
            const double sx = view.width() / window_px.width();
            const double sy = view.height() / window_px.height();
            insets = QMarginsF(insets.left() * sx, insets.top() * sy, insets.right() * sx, insets.bottom() * sy);
        }
    }
    QMargins applied(qRound(insets.left()), qRound(insets.top()), qRound(insets.right()), qRound(insets.bottom()));
    // Added after the conversion, as extra_top is already in UI units; zero or less changes
    // nothing.
    if (extra_top > 0)
        applied.setTop(applied.top() + extra_top);

    if (QWidget *container = first_margin_container(root)) {
        QLayout *layout = container->layout();
        QVariant mark = container->property(MARGIN_MARK);
        if (!mark.isValid()) {
            // Read from the same place the result is written to below, the layout if there is one,
            // and release() puts it back there too.
            const QMargins own = layout ? layout->contentsMargins() : container->contentsMargins();
            mark = margins_record(own);
            container->setProperty(MARGIN_MARK, mark);
        }
        const QMargins base = margins_from(mark.toMap());
        const int min_side = UIKit::px(MIN_SCREEN_MARGIN);
        // The recorded base is in pixels already, so only the insets go through UIKit::px. The
        // least margin is for the sides alone and is compared before the inset is added: a base of
        // 4 with a min_side of 12 and an inset of 30 gives 42.
        const QMargins result(
            std::max(base.left(), min_side) + UIKit::px(applied.left()), base.top() + UIKit::px(applied.top()),
            std::max(base.right(), min_side) + UIKit::px(applied.right()), base.bottom() + UIKit::px(applied.bottom()));
        if (layout)
            layout->setContentsMargins(result);
        else
            container->setContentsMargins(result);
        return applied;
    }

    // No margin container: the root's own edges move inward, from the offsets it first had.
    QVariant mark = root->property(OFFSETS_MARK);
    // Recorded on the first call only. With a base of 16 and an inset of 30, each later call gives
    // 46 again; reading the current margins would give 76.
    if (!mark.isValid()) {
        mark = margins_record(root->contentsMargins());
        root->setProperty(OFFSETS_MARK, mark);
    }
    const QMargins base = margins_from(mark.toMap());
    root->setContentsMargins(base.left() + UIKit::px(applied.left()), base.top() + UIKit::px(applied.top()),
                             base.right() + UIKit::px(applied.right()), base.bottom() + UIKit::px(applied.bottom()));
    return applied;
}

void SafeArea::watch_safe_area(QWidget *root, int extra_top)
{
    if (!root)
        return;
    // Applied at once, since the watcher acts only from the next resize on.
    apply_safe_area(root, extra_top);
    // One watcher is enough for a root; a second would repeat the work at every resize.
    if (root->property(WATCH_MARK).toBool())
        return;
    root->setProperty(WATCH_MARK, true);
    root->setProperty(WATCH_EXTRA_TOP, extra_top);
    // Owned by the root and deleted with it.
    new SafeAreaWatcher(root);
}

SafeAreaFrame::SafeAreaFrame(QWidget *parent) : QWidget(parent), container_(SafeArea::margin_container())
{
    setObjectName(QStringLiteral("SafeAreaFrame"));
    setProperty(SafeArea::FRAME_MARK, true);
    container_->setObjectName(QStringLiteral("SafeAreaMargins"));
    // Has to come before watch_safe_area, which looks for the container among the frame's children
    // and would otherwise inset the frame itself.
    container_->setParent(this);
    SafeArea::watch_safe_area(this);
}

void SafeAreaFrame::set_content(QWidget *content)
{
    QLayout *layout = container_->layout();
    // The earlier content only leaves the layout; it stays a child of container_ and is neither
    // hidden nor deleted here.
    if (content_ && content_ != content)
        layout->removeWidget(content_);
    content_ = content;
    if (!content)
        return;
    // Once inside the frame, apply_safe_area no longer touches the content's own margins, so
    // insets it got earlier have to be taken off now.
    release(content);
    content->setParent(container_);
    layout->addWidget(content);
    // setParent hides a widget, so it has to be shown again.
    content->show();
    // The screen has its place at once, even in a window not yet shown, whose size changes
    // reach the frame only when it shows.
    SafeArea::apply_safe_area(this);
    container_->setGeometry(rect());
    // Lays the content out now, in the geometry just set, without waiting for the event loop.
    layout->activate();
}

void SafeAreaFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Covers the whole frame, so the unsafe edges beside the content get the background too.
    p.fillRect(rect(), UIKit::BG);
}

void SafeAreaFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout holds the container, so the frame sizes it by hand. The watcher's filter has seen
    // the event before this handler, so the margins are already the new ones.
    container_->setGeometry(rect());
}
