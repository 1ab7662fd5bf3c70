/*
 * Draws the kit's tabs, separators and tooltips from the theme in force instead of the platform
 * style. The tabs and separators read their look on construction and again on a PaletteChange,
 * which is how a new theme reaches them. In KitTabs the bar leads: its currentChanged switches the
 * page stack and is passed on to the caller. Tooltips go through a single watcher installed on the
 * application, which shows at most one tip and takes it down on input or when its owner is left,
 * hidden or destroyed.
 */
#include "ui/kit_parts.h"

#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>

namespace {

QMargins scaled_margins(const StyleRef &style)
{
    return style ? StylePaint::scaled(style->content_margin, UIKit::scale_factor()) : QMargins();
}

// The thickness of a separator's line: one UI pixel, never less than one device pixel.
int line_thickness()
{
    return std::max(1, UIKit::px(1));
}

// Longer tips wrap at this width (UI units) rather than run across the screen.
constexpr int TIP_MAX_WIDTH = 300;

} // namespace

// --- KitTabBar --------------------------------------------------------------------------------

KitTabBar::KitTabBar(QWidget *parent) : QTabBar(parent)
{
    // No base line and no stretching, so a tab is as wide as its hint. Mouse tracking is needed
    // for hover: without it, moves arrive only while a button is held.
    setDrawBase(false);
    setExpanding(false);
    setMouseTracking(true);
    // tabSizeHint() and paintEvent() both use font(), so the theme's size has to be set on the
    // widget itself.
    setFont(UIKit::font(look().font_size));
}

TabLook KitTabBar::look() const
{
    return KitLook::theme_for(this)->tabs;
}

// The first match wins: disabled, then selected, then hovered. text_color_of() must test in the
// same order, or a tab would get the box of one state and the text of another.
StyleRef KitTabBar::style_of(int index) const
{
    const TabLook tabs = look();
    if (!isTabEnabled(index))
        return tabs.disabled;
    if (index == currentIndex())
        return tabs.selected;
    if (index == hovered_)
        return tabs.hovered;
    return tabs.unselected;
}

QColor KitTabBar::text_color_of(int index) const
{
    const TabLook tabs = look();
    if (!isTabEnabled(index))
        return tabs.text_disabled;
    if (index == currentIndex())
        return tabs.text_selected;
    if (index == hovered_)
        return tabs.text_hovered;
    return tabs.text_unselected;
}

// The caption plus the margins of its current style: a 60 pixel caption with 12 on either side
// asks for 84. Painting takes the style's margins off again.
QSize KitTabBar::tabSizeHint(int index) const
{
    const QMargins m = scaled_margins(style_of(index));
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(tabText(index)) + m.left() + m.right(),
                 metrics.height() + m.top() + m.bottom());
}

// Captions are painted without eliding, so a tab may not be squeezed below its full size.
QSize KitTabBar::minimumTabSizeHint(int index) const
{
    return tabSizeHint(index);
}

// Replaces QTabBar's painting entirely, so only the box and the caption appear. No mnemonic flag
// is passed: an ampersand in a caption is drawn as it is, and is measured that way too.
void KitTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    const double factor = UIKit::scale_factor();
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        const StyleRef style = style_of(i);
        if (style)
            StylePaint::paint(p, r, *style, factor);
        p.setPen(text_color_of(i));
        p.drawText(r.marginsRemoved(scaled_margins(style)), Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
    }
}

void KitTabBar::mouseMoveEvent(QMouseEvent *event)
{
    // tabAt() gives -1 beside the tabs, the same value leaveEvent() uses for no hovered tab.
    set_hovered(tabAt(event->position().toPoint()));
    QTabBar::mouseMoveEvent(event);
}

void KitTabBar::leaveEvent(QEvent *event)
{
    set_hovered(-1);
    QTabBar::leaveEvent(event);
}

void KitTabBar::changeEvent(QEvent *event)
{
    // A theme set above the bar arrives as a palette change.
    if (event->type() == QEvent::PaletteChange)
        setFont(UIKit::font(look().font_size));
    // The setFont() above raises a FontChange, not another PaletteChange, so it does not loop.
    QTabBar::changeEvent(event);
}

void KitTabBar::set_hovered(int index)
{
    if (index == hovered_)
        return;
    hovered_ = index;
    update();
}

// --- KitTabs ----------------------------------------------------------------------------------

KitTabs::KitTabs(QWidget *parent)
    : QWidget(parent), bar_(new KitTabBar), panel_(new KitPanel), pages_(new QStackedWidget)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(bar_);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(panel_, 1);
    panel_->column()->addWidget(pages_);
    // Connected before any tab exists, so the switch to the first one added is reported as well.
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        emit current_changed(index);
    });
    // Comes last because it looks up the tab row in the finished layout and styles panel_.
    take_look();
}

// The page goes in before the tab: adding the first tab makes it current at once, and the handler
// then selects page 0, which must exist. Both sides append, so a tab and its page share one index.
int KitTabs::add_tab(QWidget *page, const QString &title)
{
    pages_->addWidget(page);
    return bar_->addTab(title);
}

int KitTabs::current_index() const
{
    return bar_->currentIndex();
}

void KitTabs::set_current_index(int index)
{
    bar_->setCurrentIndex(index);
}

void KitTabs::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        take_look();
    QWidget::changeEvent(event);
}

void KitTabs::take_look()
{
    const TabLook tabs = KitLook::theme_for(this)->tabs;
    panel_->set_style(tabs.panel);
    // Relies on the tab row being the first item of the column; the side margins indent the tabs
    // but not the panel.
    if (auto *row = static_cast<QBoxLayout *>(layout()->itemAt(0)->layout()))
        row->setContentsMargins(UIKit::px(tabs.side_margin), 0, UIKit::px(tabs.side_margin), 0);
}

// --- KitSeparator -----------------------------------------------------------------------------

KitSeparator::KitSeparator(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), orientation_(orientation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    take_look();
}

// Refers into the theme held by theme_, so take_look() must have run first and the reference
// should not be kept across another one.
const SeparatorLook &KitSeparator::look() const
{
    return orientation_ == Qt::Horizontal ? theme_->h_separator : theme_->v_separator;
}

// Centres the line across the widget with integer division: a height of 8 and a thickness of 1 put
// it on row 3.
QRect KitSeparator::line_rect() const
{
    const int t = line_thickness();
    if (orientation_ == Qt::Horizontal)
        return QRect(0, (height() - t) / 2, width(), t);
    return QRect((width() - t) / 2, 0, t, height());
}

void KitSeparator::paintEvent(QPaintEvent *)
{
    if (!look().line)
        return;
    QPainter p(this);
    StylePaint::paint(p, line_rect(), *look().line, UIKit::scale_factor());
}

void KitSeparator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        take_look();
    QWidget::changeEvent(event);
}

void KitSeparator::take_look()
{
    theme_ = KitLook::theme_for(this);
    // theme_ is set first because look() reads it. A theme with no separation still leaves room
    // for the line: px(separation) of 0 with a line of 2 gives 2.
    const int across = std::max(line_thickness(), UIKit::px(look().separation));
    if (orientation_ == Qt::Horizontal) {
        setFixedHeight(across);
        setMinimumWidth(0);
        // Only the size across the line is fixed; its length is free to fill the layout.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(across);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    update();
}

// --- KitToolTip -------------------------------------------------------------------------------

namespace {

// Turns null when the application deletes the watcher, its child, so the static functions test it
// before use.
QPointer<KitToolTip> g_tooltip;

} // namespace

KitToolTip::KitToolTip(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("__tooltip_watch"));
}

// Later calls do nothing while a watcher exists; two filters on the application would handle each
// event twice.
void KitToolTip::install()
{
    if (g_tooltip || !qApp)
        return;
    g_tooltip = new KitToolTip(qApp);
    qApp->installEventFilter(g_tooltip);
}

QWidget *KitToolTip::shown()
{
    return g_tooltip && g_tooltip->tip_ && g_tooltip->tip_->isVisible() ? g_tooltip->tip_.data() : nullptr;
}

// The panel comes back without a parent, so the caller has to place or free it. Text wider than
// the limit gets that fixed width and wraps, while a shorter one keeps its natural width.
KitPanel *KitToolTip::box(const QString &text, const ThemeRef &theme)
{
    const ThemeRef in_force = theme ? theme : UIKit::theme();
    const ControlLook &look = in_force->tooltip;
    auto *panel = new KitPanel(look.normal);
    panel->setObjectName(QStringLiteral("TooltipBox"));
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("TooltipText"));
    // Keeps Qt from reading markup in a tip's text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(UIKit::font(look.font_size > 0 ? look.font_size : UIKit::CAPTION_FONT_SIZE));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, look.text);
    label->setPalette(pal);
    const int max_width = UIKit::px(TIP_MAX_WIDTH);
    if (QFontMetrics(label->font()).horizontalAdvance(text) > max_width) {
        label->setWordWrap(true);
        label->setFixedWidth(max_width);
    }
    panel->column()->addWidget(label);
    return panel;
}

void KitToolTip::show_tip(QWidget *owner, const QPoint &global_pos)
{
    install();
    // The old tip goes even if the new owner turns out to have no text to show.
    hide_tip();
    if (!owner || owner->toolTip().isEmpty() || !g_tooltip)
        return;
    auto *tip = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    tip->setObjectName(QString::fromLatin1(TIP_NAME));
    // Translucency leaves only the panel's shape visible. The other two attributes keep the active
    // window active and let the pointer pass through the tip to the owner.
    tip->setAttribute(Qt::WA_TranslucentBackground);
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    const ThemeRef theme = KitLook::theme_for(owner);
    UIKit::apply_theme(tip, theme);
    auto *layout = new QVBoxLayout(tip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box(owner->toolTip(), theme));
    // The placement below needs the final width and height, so the tip is sized first.
    tip->adjustSize();

    // Below the pointer, kept on the owner's screen.
    QPoint at = global_pos + QPoint(0, UIKit::px(20));
    if (QScreen *screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
        // does not allow, when the tip is wider than the screen. With an area from 0 to 1919 and a
        // tip 300 wide, x ends at 1619 at most.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - tip->width())));
        // With no room below, the tip goes above the pointer; the last clamp then favours its top
        // edge if it is too tall for either.
        if (at.y() + tip->height() > area.bottom())
            at.setY(global_pos.y() - tip->height() - UIKit::px(4));
        at.setY(std::max(at.y(), area.top()));
    }
    tip->move(at);
    g_tooltip->tip_ = tip;
    g_tooltip->owner_ = owner;
    connect(owner, &QObject::destroyed, g_tooltip, [] { hide_tip(); });
    tip->show();
}

void KitToolTip::hide_tip()
{
    if (!g_tooltip)
        return;
    // Otherwise each showing would leave a connection behind, and the end of an earlier owner
    // would hide a later owner's tip.
    if (g_tooltip->owner_)
        disconnect(g_tooltip->owner_, &QObject::destroyed, g_tooltip, nullptr);
    g_tooltip->owner_ = nullptr;
    if (QWidget *tip = g_tooltip->tip_) {
        // Cleared before hide(), whose own Hide event passes through eventFilter() and must find
        // no tip there.
        g_tooltip->tip_ = nullptr;
        tip->hide();
        tip->deleteLater();
    }
}

bool KitToolTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // An application filter also sees events of objects that are not widgets, hence the test
        // before the cast.
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Widgets outside every kit theme keep the platform's tooltip; one without a text
            // of its own passes the question on to its parent.
            if (!widget->toolTip().isEmpty() && UIKit::theme_of(widget)) {
                show_tip(widget, static_cast<QHelpEvent *>(event)->globalPos());
                // Consumes the event, so Qt does not show its own tooltip as well.
                return true;
            }
        }
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        // Only the owner's own Leave or Hide counts; the same events from other widgets leave the
        // tip up.
        if (tip_ && watched == owner_)
            hide_tip();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // Input takes the tip down but is not consumed, so the press or key still reaches its
        // target.
        if (tip_)
            hide_tip();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
