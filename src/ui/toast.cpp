/*
 * Builds toasts as layers on a window's layer host and takes them down again. A show call settles
 * the kind, builds the panel with its badge and text, adds the layer, then starts a timer and the
 * entry animation. The timer and a press on the panel end in the same dismissal, which replaces
 * the entry with an exit animation and releases the layer when that finishes. What dismissal needs
 * travels on the layer as properties: the widget to fade and a flag that the exit has begun. The
 * holder carries the opacity and the layer the vertical offset.
 */
#include "ui/toast.h"

#include "platform/clock.h"
#include "ui/anim_motion.h"
#include "ui/haptics.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Entry and exit share this channel, which is how dismiss() finds an entry that is still running.
constexpr const char *MOTION_CHANNEL = "toast";

StyleRef panel_style(const QColor &accent)
{
    auto style = std::make_shared<StyleBox>();
    // The kind shows in the whole panel, not only in its thin border and small badge.
    QColor fill = KitColor::mix(UIKit::SURFACE_ALT, accent, Toast::TINT);
    // Set after the mix, because mix() blends the opacity too and would give its own value.
    fill.setAlphaF(0.97f);
    style->fill = fill;
    style->border_color = accent;
    style->border_width = 1;
    style->set_radius(14);
    style->content_margin = QMargins(14, 12, 14, 12);
    QColor shadow(Qt::black);
    // A little stronger than the shadow of the kit's cards: 0.35 becomes 0.45 in the dark palette,
    // 0.16 becomes 0.26 in the light one.
    shadow.setAlphaF(float(std::clamp(UIKit::SHADOW_ALPHA + 0.1, 0.0, 0.8)));
    style->shadow_color = shadow;
    style->shadow_size = 12;
    style->shadow_offset = QPoint(0, 4);
    style->anti_aliased = true;
    return style;
}

StyleRef badge_style(const QColor &accent)
{
    auto style = std::make_shared<StyleBox>();
    // A solid disc in the kind's colour, the glyph cut out of it in the text colour of accents.
    style->fill = accent;
    style->border_color = accent;
    style->border_width = 1;
    // Half of the badge's fixed 26 px, which makes the square a circle.
    style->set_radius(13);
    style->content_margin = QMargins(2, 2, 2, 2);
    return style;
}

QLabel *toast_label(const QString &text, int size, const QColor &color)
{
    QLabel *label = UIKit::label(text);
    label->setFont(UIKit::font(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Presses go through the label to the panel behind it, which is what handles them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return label;
}

void dismiss(Layer *layer);

// The visible toast: it takes every press on it, and a press of the primary button or a touch
// dismisses the toast.
class ToastPanel final : public KitPanel {
public:
    ToastPanel(StyleRef style, Layer *layer) : KitPanel(std::move(style)), layer_(layer)
    {
        setObjectName(QStringLiteral("ToastPanel"));
        setAttribute(Qt::WA_AcceptTouchEvents, true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Other buttons do not dismiss, but their press is accepted as well, so it does not
            // travel on to a parent.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && layer_)
                dismiss(layer_);
            event->accept();
            return true;
        case QEvent::TouchBegin:
            if (layer_)
                dismiss(layer_);
            // An accepted touch is not sent again by Qt as a synthesized mouse press.
            event->accept();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            event->accept();
            return true;
        default:
            return KitPanel::event(event);
        }
    }

private:
    // Becomes null when the layer is destroyed, hence the checks before dismiss().
    QPointer<Layer> layer_;
};

QWidget *holder_of(Layer *layer)
{
    return qobject_cast<QWidget *>(layer->property(Toast::HOLDER_PROPERTY).value<QObject *>());
}

// Reached from the timer and from presses, in either order and more than once. A layer that is
// already released or no longer in the tree is left alone.
void dismiss(Layer *layer)
{
    if (!layer || layer->released() || !LayerHost::in_tree(layer))
        return;
    if (layer->property(Toast::DISMISSING_PROPERTY).toBool())
        return;
    // Set before the exit starts, so a second press or the timer firing during the fade returns
    // above instead of starting another exit.
    layer->setProperty(Toast::DISMISSING_PROPERTY, true);
    QWidget *holder = holder_of(layer);
    // With nothing to fade there is no exit to wait for, so the layer goes at once.
    if (!holder) {
        layer->release();
        return;
    }
    // The entry drives the same opacity and offset as the exit; left running, it would pull both
    // the other way.
    if (AnimMotion *entry = AnimMotion::running(layer, MOTION_CHANNEL))
        entry->cancel();
    auto *exit = new AnimMotion(layer, MOTION_CHANNEL, QEasingCurve::InQuad);
    QPointer<QWidget> guard(holder);
    // Both tracks start from the present value rather than a fixed one, so a toast dismissed
    // halfway through its entry does not jump to full opacity first.
    exit->step(
        {AnimMotion::Track{[guard] { return guard ? KitTransform::of(guard)->opacity() : 0.0; }, 0.0, Toast::FADE_OUT,
                           [guard](double v) {
                               if (guard)
                                   KitTransform::of(guard)->set_opacity(v);
                           }},
         AnimMotion::Track{[layer] { return layer->offset_y(); }, double(UIKit::px(Toast::SLIDE_OUT)), Toast::FADE_OUT,
                           [layer](double v) { layer->set_offset_y(v); }}});
    // Only the end of the exit releases the layer; until then it has to exist for the tracks that
    // move it.
    exit->on_finished([layer] { layer->release(); });
    exit->start();
}

} // namespace

QString Toast::resolve_kind(const QString &kind, bool is_error)
{
    // A known kind wins over is_error: " Success " with is_error set still gives success. The flag
    // decides only for an empty or unknown kind.
    const QString k = kind.trimmed().toLower();
    if (k == KIND_INFO || k == KIND_SUCCESS || k == KIND_ERROR || k == KIND_WARNING)
        return k;
    return is_error ? KIND_ERROR : KIND_INFO;
}

// Expects a kind that went through resolve_kind(): the comparison is exact, and whatever matches
// none of the three gets the info colour.
QColor Toast::accent_of(const QString &kind)
{
    if (kind == KIND_SUCCESS)
        return UIKit::SUCCESS;
    if (kind == KIND_ERROR)
        return UIKit::DANGER;
    if (kind == KIND_WARNING)
        return UIKit::WARNING;
    // Information takes the kit's informational accent: ACCENT is an orange next to WARNING's
    // and DANGER's, and an info toast in it read as a warning.
    return UIKit::ACCENT_INFO;
}

QString Toast::glyph_of(const QString &kind)
{
    if (kind == KIND_SUCCESS)
        return QStringLiteral("✓");
    if (kind == KIND_ERROR)
        return QStringLiteral("✕");
    if (kind == KIND_WARNING)
        return QStringLiteral("!");
    return QStringLiteral("i");
}

void Toast::show_message(const QWidget *context, const QString &text, bool is_error, const QString &kind)
{
    show_on_tree(LayerHost::of(context), text, is_error, kind);
}

void Toast::show_on_tree(LayerHost *tree, const QString &text, bool is_error, const QString &kind)
{
    if (!tree || !tree->window() || text.isEmpty())
        return;
    // Checked before the haptics and before anything is built, so a dropped toast gives no
    // feedback and leaves nothing to clean up.
    if (tree->layers_in_group(GROUP).size() >= MAX_ACTIVE)
        return;

    const QString resolved = resolve_kind(kind, is_error);
    const QColor accent = accent_of(resolved);
    // Info and warning toasts give no haptic feedback.
    if (resolved == KIND_SUCCESS)
        Haptics::success();
    else if (resolved == KIND_ERROR)
        Haptics::error();

    auto *layer = new Layer(LAYER_ORDER);
    layer->setObjectName(QStringLiteral("ToastLayer"));
    layer->set_group(GROUP);
    layer->set_offset_y(UIKit::px(SLIDE_IN));

    auto *holder = new QWidget(layer);
    holder->setObjectName(QStringLiteral("ToastHolder"));
    // Transparent before the layer is added, so the toast cannot show at full opacity before the
    // entry's first step.
    KitTransform::of(holder)->set_opacity(0.0);
    auto *fill = new QVBoxLayout(layer);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(holder);

    const StyleRef style = panel_style(accent);
    // The layer draws only where its panel is, so the panel's rect also holds its shadow; the
    // margins are measured to the visible box.
    const QMargins shadow = style->shadow_extent();
    // The panel's rect already contains the shadow's room, so that is taken off the wanted margin
    // before scaling. The shadow needs 6, 2, 6 and 10, which leaves 10 left, 14 top, 10 right and
    // 22 at the bottom.
    const auto margin = [](int want, int room) { return UIKit::px(std::max(0, want - room)); };
    auto *margin_box = new QVBoxLayout(holder);
    margin_box->setContentsMargins(margin(16, shadow.left()), margin(16, shadow.top()), margin(16, shadow.right()),
                                   margin(32, shadow.bottom()));
    margin_box->setSpacing(0);
    // The stretch takes the free height above the panel and so keeps it at the bottom.
    margin_box->addStretch(1);

    auto *panel = new ToastPanel(style, layer);
    panel->set_shadow_inside(true);
    QWidget *row = UIKit::hbox(10);
    // The row covers the panel's content; without this it would be the target of presses meant for
    // the panel.
    row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    panel->column()->addWidget(row);

    auto *badge = new KitPanel(badge_style(accent));
    badge->setObjectName(QStringLiteral("ToastBadge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    badge->setFixedSize(UIKit::px(26), UIKit::px(26));
    QLabel *glyph = toast_label(glyph_of(resolved), 13, UIKit::ACCENT_TEXT);
    glyph->setObjectName(QStringLiteral("ToastGlyph"));
    glyph->setAlignment(Qt::AlignCenter);
    badge->column()->addWidget(glyph);
    UIKit::box_layout(row)->addWidget(badge, 0, Qt::AlignVCenter);

    QLabel *message = toast_label(text, 14, UIKit::TEXT);
    message->setObjectName(QStringLiteral("ToastText"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    UIKit::box_layout(row)->addWidget(message, 1, Qt::AlignVCenter);
    margin_box->addWidget(panel);

    // Stored before the layer is added, because dismiss() reads the holder from here and would
    // otherwise drop the toast without an exit.
    layer->setProperty(HOLDER_PROPERTY, QVariant::fromValue<QObject *>(holder));
    layer->setProperty(DISMISSING_PROPERTY, false);
    layer->setProperty("toast_kind", resolved);
    layer->add_panel(panel);
    tree->add_layer(layer);

    ClockTimer *timer = KitPlatform::clock().create_timer(layer);
    timer->set_single_shot(true);
    // The layer is the connection's context, so the lambda is not called once the layer is gone.
    QObject::connect(timer, &ClockTimer::timeout, layer, [layer] { dismiss(layer); });
    // Milliseconds: 2.6 s gives 2600. The time starts together with the entry, so the fade-in is
    // part of it.
    timer->start(qint64(DEFAULT_DURATION * 1000));

    auto *entry = new AnimMotion(layer, MOTION_CHANNEL, QEasingCurve::OutQuad);
    QPointer<QWidget> guard(holder);
    // The opacity rises from a fixed 0 to 1, while the offset runs from the scaled SLIDE_IN set
    // above down to 0.
    entry->step({AnimMotion::Track{[] { return 0.0; }, 1.0, FADE_IN,
                                   [guard](double v) {
                                       if (guard)
                                           KitTransform::of(guard)->set_opacity(v);
                                   }},
                 AnimMotion::Track{[layer] { return layer->offset_y(); }, 0.0, FADE_IN,
                                   [layer](double v) { layer->set_offset_y(v); }}});
    entry->start();
}

void Toast::info(const QWidget *context, const QString &text)
{
    show_message(context, text, false, KIND_INFO);
}

void Toast::success(const QWidget *context, const QString &text)
{
    show_message(context, text, false, KIND_SUCCESS);
}

void Toast::error(const QWidget *context, const QString &text)
{
    show_message(context, text, true, KIND_ERROR);
}

void Toast::warning(const QWidget *context, const QString &text)
{
    show_message(context, text, false, KIND_WARNING);
}
