// Boxes and scroll containers of the kit.
#include "ui/kit_scroll_bar.h"
#include "ui/pull_to_refresh.h"
#include "ui/touch_scroll.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QLayoutItem>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

QWidget *make_box(QBoxLayout::Direction direction, int sep)
{
    auto *box = new QWidget;
    auto *layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UIKit::px(sep));
    return box;
}

// Qt's scroll areas take every Left key, Alt+Left included, to scroll sideways: the back key
// goes on to the screen or layer around the area, as it does from any other widget.
class BackKeysPass final : public QObject {
public:
    explicit BackKeysPass(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && UIKit::is_back_key(static_cast<QKeyEvent *>(event))) {
            event->ignore(); // handled here, so the area skips it, and ignored, so its parent gets it
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool kit_own(const QObject *object)
{
    return object->objectName().startsWith(QLatin1String("__"));
}

// The kit's scroll area. Asked to, its content keeps clear of its scroll bar: while the bar
// shows, a gap as wide as the bar lies between them, so that no field's edge runs under the
// grabber. Not by default, as the gap is taken from the content's width.
class KitScrollArea final : public QScrollArea {
public:
    KitScrollArea()
    {
        setVerticalScrollBar(new KitScrollBar(Qt::Vertical));
        // Qt shows and hides the bar's container rather than the bar.
        if (QWidget *holder = verticalScrollBar()->parentWidget())
            holder->installEventFilter(this);
    }

    void set_clear_of_bar(bool on)
    {
        clear_of_bar_ = on;
        fit_gap();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            fit_gap();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fit_gap()
    {
        const QScrollBar *bar = verticalScrollBar();
        const int gap = clear_of_bar_ && bar->isVisibleTo(this) ? bar->sizeHint().width() : 0;
        if (viewportMargins().right() != gap)
            setViewportMargins(0, 0, gap, 0);
    }

    bool clear_of_bar_ = false;
};

} // namespace

QWidget *UIKit::vbox(int sep)
{
    return make_box(QBoxLayout::TopToBottom, sep);
}

QWidget *UIKit::hbox(int sep)
{
    return make_box(QBoxLayout::LeftToRight, sep);
}

QBoxLayout *UIKit::box_layout(QWidget *box)
{
    return box ? qobject_cast<QBoxLayout *>(box->layout()) : nullptr;
}

void UIKit::scroll_into_view(QScrollArea *scroll, QWidget *widget, QObject *context)
{
    const QPointer<QScrollArea> area = scroll;
    const QPointer<QWidget> target = widget;
    QTimer::singleShot(0, context, [area, target] {
        if (!area || !target || !target->isVisible())
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        area->ensureWidgetVisible(target);
    });
}

QScrollArea *UIKit::scroll()
{
    QScrollArea *area = new KitScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A scroll container has no style of its own: the screen's background shows through, also
    // behind the content, which QScrollArea would otherwise fill with the window colour.
    QPalette pal = area->palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    area->setPalette(pal);
    area->viewport()->setAutoFillBackground(false);
    // Qt's two-finger pan would scroll the area a second way: only TouchScroll's first finger may.
    area->viewport()->ungrabGesture(Qt::PanGesture);
    attach_touch_scroll(area);
    area->installEventFilter(new BackKeysPass(area));
    return area;
}

void UIKit::keep_clear_of_bar(QScrollArea *scroll)
{
    if (auto *area = dynamic_cast<KitScrollArea *>(scroll))
        area->set_clear_of_bar(true);
}

TouchScroll *UIKit::attach_touch_scroll(QScrollArea *scroll)
{
    if (!scroll)
        return nullptr;
    if (QObject *existing = scroll->findChild<QObject *>(TouchScroll::NODE_NAME, Qt::FindDirectChildrenOnly)) {
        auto *node = qobject_cast<TouchScroll *>(existing);
        if (node)
            node->setup(scroll);
        return node;
    }
    auto *node = new TouchScroll(scroll);
    node->setup(scroll);
    return node;
}

PullToRefresh *UIKit::attach_pull_to_refresh(QScrollArea *scroll, QWidget *content, std::function<void()> on_refresh)
{
    if (!scroll || !content)
        return nullptr;
    if (content != scroll->widget() && !(scroll->widget() && scroll->widget()->isAncestorOf(content))) {
        qWarning("pull-to-refresh: the content %s is not inside the scroll area %s; no pull can open it",
                 qPrintable(content->objectName()), qPrintable(scroll->objectName()));
        return nullptr;
    }
    if (!qobject_cast<QBoxLayout *>(content->layout()))
        qWarning("pull-to-refresh: the content %s has no box layout; the strip lies over its first rows",
                 qPrintable(content->objectName()));
    // The pull comes from the area's drag handling: an area the kit did not make gets it here.
    attach_touch_scroll(scroll);
    PullToRefresh *node = pull_refresh_of(scroll);
    if (!node)
        node = new PullToRefresh(scroll);
    node->setup(scroll, content, std::move(on_refresh), ACCENT, MUTED);
    return node;
}

PullToRefresh *UIKit::pull_refresh_of(QScrollArea *scroll)
{
    if (!scroll)
        return nullptr;
    return scroll->findChild<PullToRefresh *>(PullToRefresh::NODE_NAME, Qt::FindDirectChildrenOnly);
}

void UIKit::clear_content(QWidget *content)
{
    if (!content)
        return;
    if (QLayout *layout = content->layout()) {
        for (int i = layout->count() - 1; i >= 0; --i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() && kit_own(item->widget()))
                continue;
            delete layout->takeAt(i); // a spacer or stretch, or the item of a widget freed below
        }
    }
    const auto children = content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (!kit_own(child))
            delete child;
    }
}
