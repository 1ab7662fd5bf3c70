// The widget factories of the kit: every widget reads the tokens in force when it is made.
#include "platform/json_text.h"
#include "ui/kit_motion.h"
#include "ui/kit_signals.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Builds the kit's labels, buttons, fields, chips, tiles and placeholder states with their fonts,
// sizes and looks already set. Text goes through make_label, while framed parts take a StyleBox,
// either ready-made or from a recipe that works the box out of the colour tokens when it is run.
// Widgets are returned without a parent, so the caller has to place them in a layout or delete
// them. Two caches are shared by all callers: the tile styles, emptied when a palette is applied,
// and the loaded icons, which are kept. Compound widgets such as section and empty_state are
// assembled from vbox and hbox columns and reach their layouts through box_layout.
QLabel *make_label(const QString &text, const QColor &color, int size, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(UIKit::font(size, bold));
    UIKit::set_text_color(label, color);
    return label;
}

// Each call makes a new box, so changing the result never alters another widget's style. Once it
// is handed out as a StyleRef it may be shared, as the tile styles are, and should then be left as
// it is.
std::shared_ptr<StyleBox> style(const QColor &fill, const QColor &border, int border_width, int radius, QMargins margin)
{
    auto box = std::make_shared<StyleBox>();
    box->fill = fill;
    box->border_color = border;
    box->border_width = border_width;
    box->set_radius(radius);
    box->content_margin = margin;
    return box;
}

QMargins even(int m)
{
    return QMargins(m, m, m, m);
}

// The four launcher tile styles, built on first request per palette and shared by every tile.
struct TileStyles {
    StyleRef normal, active, danger, danger_active;
};

// Both statics are set up on the first call, so the connection is made once however often tiles
// are asked for. Applying a palette empties all four slots, and the next request fills its slot
// from the new colours. A StyleRef handed out earlier keeps its old box alive, so a tile has to
// ask again to get the new look.
TileStyles &tiles()
{
    static TileStyles cache;
    static const QMetaObject::Connection dropped_on_palette =
        QObject::connect(KitSignals::instance(), &KitSignals::palette_applied, [] { cache = {}; });
    Q_UNUSED(dropped_on_palette);
    return cache;
}

QHash<QString, QPixmap> &icon_cache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

// Returns a null pixmap for an empty path, a path outside the resources or a picture that fails to
// load; callers test isNull().
QPixmap load_icon(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (auto it = icon_cache().constFind(path); it != icon_cache().constEnd())
        return *it;
    // Only the app package's own resources: an icon path is never a file on disk.
    QString resource = path;
    if (resource.startsWith(QLatin1String("res://")))
        resource = QStringLiteral(":/") + resource.mid(6);
    // A path that has neither prefix, such as "icons/a.png" or "/tmp/a.png", stops here before Qt
    // could open it as an ordinary file.
    if (!resource.startsWith(QLatin1String(":/")))
        return {};
    QPixmap pixmap;
    if (!pixmap.load(resource) || pixmap.isNull())
        return {}; // not cached: a later call tries again
    icon_cache().insert(path, pixmap);
    return pixmap;
}

} // namespace

// --- Text -------------------------------------------------------------------------------------

QLabel *UIKit::label(const QString &text)
{
    return make_label(text, TEXT, BODY_FONT_SIZE);
}

QLabel *UIKit::title(const QString &text)
{
    return make_label(text, TEXT, TITLE_FONT_SIZE, true);
}

QLabel *UIKit::muted(const QString &text, int font_size)
{
    return make_label(text, MUTED, font_size);
}

// Changes the label it is given and returns the same pointer, so that it can be put around a
// make_label call. It must not be given null.
QLabel *UIKit::wrap(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Its height follows its width, so that the layouts give it the height of all its lines.
    QSizePolicy policy = label->sizePolicy();
    // sizePolicy() returns a copy, so the flag takes effect only once the policy is set back on
    // the label.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

QLabel *UIKit::wrapped(const QString &text, int font_size, bool bold)
{
    return wrap(make_label(text, TEXT, font_size, bold));
}

QLabel *UIKit::wrapped_muted(const QString &text, int font_size)
{
    return wrap(make_label(text, MUTED, font_size));
}

// A column holding a row, with the accent bar and the heading in it, and under the row the
// subtitle. An empty subtitle adds no label, so it leaves no blank line or extra spacing.
QWidget *UIKit::section(const QString &title_text, const QString &subtitle)
{
    QWidget *column = vbox(4);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QWidget *row = hbox(10);
    auto *bar = new KitPanel(_flat_box(ACCENT, 0));
    bar->setFixedSize(px(3), px(20));
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel *heading = make_label(title_text, TEXT, 20, true);
    heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // After the policy, which would otherwise drop the height for width of the wrapped text.
    wrap(heading);
    box_layout(row)->addWidget(bar, 0, Qt::AlignVCenter);
    // No alignment: an aligned item gets the height of its one-line hint, and a heading that
    // wraps at a large UI scale would lose its second line.
    box_layout(row)->addWidget(heading, 1);
    box_layout(column)->addWidget(row);
    if (!subtitle.isEmpty()) {
        box_layout(column)->addWidget(wrapped_muted(subtitle, 14));
    }
    return column;
}

QString UIKit::text_of(const QJsonValue &value, const QString &fallback)
{
    return json_text(value, JsonText::DISPLAY, fallback);
}

QString UIKit::unbroken_addresses(const QString &text)
{
    // A scheme, then anything up to a space, where a placeholder such as "<IP компьютера>" counts
    // as one piece with its inner spaces.
    static const QRegularExpression address(QStringLiteral("https?://(?:<[^<>]*>|[^\\s<])+"));
    const QChar word_joiner(0x2060);
    const QChar no_break_space(0x00A0);
    QString shown;
    // The end of the last address copied. Text between addresses is taken over unchanged from
    // here, and with no address at all the loop is skipped and the whole text is copied after it.
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : address.globalMatch(text)) {
        shown += QStringView(text).mid(from, match.capturedStart() - from);
        for (const QChar c : match.capturedView()) {
            // An ordinary space gets here only inside a "<...>" piece, because the pattern's other
            // branch stops at one. "<my host>" thus stays on one line.
            if (c.isSpace()) {
                shown += no_break_space;
                continue;
            }
            shown += c;
            // Line breaking allows a break after these, before a letter.
            if (c == u'/' || c == u':' || c == u'-')
                shown += word_joiner;
        }
        from = match.capturedEnd();
    }
    shown += QStringView(text).mid(from);
    return shown;
}

// --- Buttons ----------------------------------------------------------------------------------

ControlLook UIKit::primary_look()
{
    ControlLook look;
    look.normal = _box(ACCENT);
    look.hover = _box(KitColor::lightened(ACCENT, 0.1));
    look.pressed = _box(ACCENT_PRESSED);
    look.disabled = _box(KitColor::mix(SURFACE_ALT, ACCENT, 0.3));
    look.focus = _focus_box();
    look.text = look.text_hover = look.text_pressed = look.text_focus = ACCENT_TEXT;
    look.text_disabled = MUTED;
    return look;
}

KitButton *UIKit::button(const QString &text, bool primary)
{
    auto *b = new KitButton(text);
    b->setFont(font(BODY_FONT_SIZE, primary));
    b->setMinimumHeight(px(CONTROL_HEIGHT));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The whole caption at every scale: a caption too long for the width goes on over more lines.
    b->set_word_wrap(true);
    // The function itself is passed, not its result, so the accent tokens are read when the recipe
    // runs. A button that is not primary gets no recipe here and keeps the look KitButton gives
    // it.
    if (primary)
        b->set_look_recipe(primary_look);
    animate_press(b);
    return b;
}

KitButton *UIKit::icon_button(const QString &glyph, const QString &tooltip)
{
    auto *b = new KitButton(glyph);
    b->setToolTip(tooltip);
    b->setFont(font(18));
    // With the fixed policy the button stays at its size hint, but never below this square, so a
    // narrow glyph still leaves a full-sized target.
    b->setMinimumSize(px(ICON_SIZE), px(ICON_SIZE));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->set_look_recipe([] {
        ControlLook look;
        look.normal = _box(SURFACE_ALT, 8, 12);
        look.hover = _box(KitColor::lightened(SURFACE_ALT, 0.07), 8, 12);
        look.pressed = _soft_box(8, 12);
        look.disabled = _box(quiet_fill(SURFACE, SURFACE_ALT), 8, 12);
        look.focus = _empty_box();
        look.text = TEXT;
        look.text_hover = look.text_pressed = ACCENT;
        look.text_focus = TEXT;
        look.text_disabled = MUTED;
        return look;
    });
    animate_press(b);
    return b;
}

KitButton *UIKit::refresh_button(const QString &tooltip)
{
    KitButton *b = icon_button(QStringLiteral("⟳"), tooltip);
    // The spin starts on the press, not on the click, so it also plays when the finger slides off
    // and no click follows. It runs as "rotation" while the press feedback runs as "scale", so the
    // two have separate slots on the button's transform.
    QObject::connect(b, &QAbstractButton::pressed, b, [b] { spin(b); });
    return b;
}

KitButton *UIKit::link_button(const QString &text)
{
    auto *b = new KitButton(text, LookKind::LinkButton);
    b->setFont(font(BODY_FONT_SIZE));
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// tone. The return after it covers a value outside the enumerators, such as one cast from an
// integer.
QColor UIKit::tone_color(Tone tone)
{
    switch (tone) {
    case Tone::Accent:
        return ACCENT;
    case Tone::Muted:
        return MUTED;
    case Tone::Success:
        return SUCCESS;
    case Tone::Danger:
        return DANGER;
    case Tone::Warning:
        return WARNING;
    }
    return ACCENT;
}

// Corners and padding are the same for every caller, so the states of a tinted button differ only
// in colours and border width.
StyleRef UIKit::tinted_box(const QColor &fill, const QColor &border, int width)
{
    auto box = std::make_shared<StyleBox>();
    box->fill = fill;
    box->border_color = border;
    box->border_width = width;
    box->set_radius(10);
    box->content_margin = QMargins(8, 8, 8, 8);
    return box;
}

namespace {

// A fixed colour, not a token: a palette change alters only whether tinted_look picks it.
const QColor kDarkText(0x0C, 0x0C, 0x0E);

} // namespace

// Filled puts the tone in the background and chooses a text colour to suit; otherwise the tone
// colours the border and the text on a plain surface. Focus and disabled are set after the branch
// because both forms share them.
ControlLook UIKit::tinted_look(UIKit::Tone tone, bool filled)
{
    const QColor color = UIKit::tone_color(tone);
    ControlLook look;
    if (filled) {
        look.normal = UIKit::tinted_box(color, color, 2);
        look.hover = UIKit::tinted_box(KitColor::lightened(color, 0.08), color, 2);
        look.pressed = UIKit::tinted_box(KitColor::darkened(color, 0.08), color, 2);
        // Dark text on the dark palette's bright tones; the light palette's tones are dark
        // themselves, and there white reads better.
        const QColor text = UIKit::contrast_ratio(kDarkText, color) >= UIKit::contrast_ratio(Qt::white, color)
            ? kDarkText
            : QColor(Qt::white);
        look.text = look.text_hover = look.text_pressed = look.text_focus = text;
    } else {
        look.normal = UIKit::tinted_box(UIKit::SURFACE_ALT, color, 1);
        look.hover = UIKit::tinted_box(KitColor::lightened(UIKit::SURFACE_ALT, 0.06), color, 1);
        look.pressed = UIKit::tinted_box(KitColor::at_opacity(color, 0.18), color, 1);
        look.text = look.text_hover = look.text_pressed = look.text_focus = color;
    }
    // The kit's ring, drawn only while the keyboard moves through the buttons.
    look.focus = UIKit::_focus_box();
    look.disabled = UIKit::tinted_box(UIKit::SURFACE, UIKit::BORDER, 1);
    look.text_disabled = UIKit::MUTED;
    look.font_size = 14;
    return look;
}

KitButton *UIKit::tinted_button(const QString &text, Tone tone, bool filled)
{
    auto *button = new KitButton(text);
    button->setMinimumHeight(px(44));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Captures the tone, not its colour, so each run of the recipe looks the colour up afresh.
    button->set_look_recipe([tone, filled] { return tinted_look(tone, filled); });
    button->set_word_wrap(true);
    QObject::connect(button, &QAbstractButton::pressed, button, [button] { animate_press(button); });
    return button;
}

// --- Fields and choices -----------------------------------------------------------------------

KitLineEdit *UIKit::line_edit(const QString &placeholder, bool secret)
{
    auto *edit = new KitLineEdit(placeholder);
    edit->setFont(font(BODY_FONT_SIZE));
    edit->setMinimumHeight(px(CONTROL_HEIGHT));
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

KitTextArea *UIKit::text_area(const QString &placeholder)
{
    auto *area = new KitTextArea(placeholder);
    area->setFont(font(BODY_FONT_SIZE));
    return area;
}

KitCheckBox *UIKit::check_box(const QString &text, bool checked)
{
    auto *box = new KitCheckBox(text);
    box->setFont(font(BODY_FONT_SIZE));
    box->setChecked(checked);
    return box;
}

KitSwitch *UIKit::switch_button(const QString &text, bool on)
{
    auto *sw = new KitSwitch(text);
    sw->setFont(font(BODY_FONT_SIZE));
    sw->setChecked(on);
    return sw;
}

KitOptionButton *UIKit::option_button(const QStringList &items)
{
    auto *option = new KitOptionButton(items);
    option->setFont(font(BODY_FONT_SIZE));
    return option;
}

// Marks or unmarks a control as wrongly filled in. The mark is a property set on every kind of
// control, and is_invalid reads only that; how the error looks depends on the type. Calling it
// again with the same value changes nothing further.
void UIKit::invalid(QWidget *control, bool on)
{
    if (!control)
        return;
    control->setProperty(INVALID_MARK, on);
    // Starts from the look the control already has of its own, so its other slots survive being
    // written back.
    auto normal_only = [](KitLookHolder *holder, StyleRef normal) {
        ControlLook look = holder->own_look();
        look.normal = std::move(normal);
        holder->set_own_look(look);
    };
    // Only the normal style changes, so a focused field still shows the accent border. Cleared,
    // the slot is empty again and follows the theme, whatever palette comes later.
    if (auto *edit = qobject_cast<KitLineEdit *>(control))
        return normal_only(edit, on ? _danger_box(10, 12) : StyleRef());
    if (auto *area = qobject_cast<KitTextArea *>(control))
        return normal_only(area, on ? _danger_box(10, 12) : StyleRef());
    if (auto *option = qobject_cast<KitOptionButton *>(control))
        return normal_only(option, on ? _danger_box(16, 16) : StyleRef());
    // A check box shows the error in its caption's colour. Clearing stores an invalid QColor,
    // which empties the slot just as an empty StyleRef does for the fields.
    if (auto *check = qobject_cast<KitCheckBox *>(control)) {
        ControlLook look = check->own_look();
        look.text = on ? DANGER : QColor();
        check->set_own_look(look);
        return;
    }
    // Any other widget is tinted as a whole. Clearing uses find() instead of of(), so a control
    // that was never tinted is not given a transform just to be reset.
    if (on)
        KitTransform::of(control)->set_tint(KitColor::rgba(1.0, 0.82, 0.82));
    else if (KitTransform *t = KitTransform::find(control))
        t->set_tint(Qt::white);
}

void UIKit::clear_invalid(const QList<QObject *> &controls)
{
    for (QObject *item : controls) {
        // The cast gives null for a null entry and for an object that is no widget, so a mixed
        // list can be passed.
        if (auto *w = qobject_cast<QWidget *>(item))
            invalid(w, false);
    }
}

bool UIKit::is_invalid(const QWidget *control)
{
    // A control that was never marked has no such property; the empty QVariant reads as false.
    return control && control->property(INVALID_MARK).toBool();
}

// --- Layout helpers ---------------------------------------------------------------------------

QWidget *UIKit::spacer()
{
    // Takes up free room in both directions. The minimum keeps a small gap between its neighbours
    // when no room is left.
    auto *w = new QWidget;
    w->setMinimumSize(px(4), px(4));
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return w;
}

QWidget *UIKit::divider()
{
    return new KitDivider;
}

KitPanel *UIKit::card()
{
    return new KitPanel(_card_box());
}

StyleRef UIKit::card_style(const KitPanel *card)
{
    return card ? card->style() : StyleRef();
}

void UIKit::set_card_style(KitPanel *card, StyleRef style)
{
    if (card)
        card->set_style(std::move(style));
}

// --- Chips, bubbles and tiles -----------------------------------------------------------------

namespace {
// A chip in one colour: its text, and its border that colour's tint. The fill is fill_color
// at fill_alpha, or as it stands when fill_alpha is 0. All of it follows the tokens.
class Chip final : public KitPanel {
public:
    // Keeps the colours as TokenColor, so retheme() can ask for their present values later. The
    // label is made with the plain colour first; retheme() then replaces it with one readable on
    // the fill.
    Chip(const QString &text, const QColor &color, const QColor &fill_color, double fill_alpha)
        : color_(color), fill_(fill_color), fill_alpha_(fill_alpha), label_(make_label(text, color, 13))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column()->setSpacing(0);
        column()->addWidget(label_);
        // Gives the chip its first style. It has to come after label_ is set, since retheme()
        // recolours that label, and naming the class makes it plain that no override in a subclass
        // would run from a constructor.
        Chip::retheme();
    }

    void retheme() override
    {
        const QColor color = color_.now();
        // chip() passes 0.16 and gets a faint tint of its own colour; info_chip() passes 0 and
        // gets its soft colour unchanged, not a fully transparent one.
        const QColor fill = fill_alpha_ > 0 ? KitColor::at_opacity(fill_.now(), fill_alpha_) : fill_.now();
        // The leading :: is needed because the panel's own style() hides the function of that name
        // at the top.
        set_style(::style(fill, KitColor::at_opacity(color, 0.55), 1, 9, QMargins(9, 5, 9, 5)));
        // Uses the fill worked out above, so the text can end up a different shade from the
        // border.
        UIKit::set_text_color(label_, UIKit::readable_on(color, fill));
    }

private:
    TokenColor color_, fill_;
    double fill_alpha_;
    QLabel *label_;
};
} // namespace

KitPanel *UIKit::chip(const QString &text, const QColor &color)
{
    return new Chip(text, color, color, 0.16);
}

KitPanel *UIKit::info_chip(const QString &text)
{
    return new Chip(text, ACCENT_INFO, ACCENT_INFO_SOFT, 0.0);
}

KitPanel *UIKit::bubble(bool own)
{
    auto *panel = new KitPanel;
    // Only the side is captured; bubble_style reads the colours each time the recipe runs.
    panel->set_style_recipe([own] { return bubble_style(own); });
    return panel;
}

StyleRef UIKit::bubble_style(bool own)
{
    const QColor fill = own ? KitColor::at_opacity(ACCENT, 0.16) : SURFACE_ALT;
    const QColor border = own ? KitColor::at_opacity(ACCENT, 0.55) : BORDER;
    return StyleRef(style(fill, border, 1, 12, even(10)));
}

StyleRef UIKit::tile_style(bool active)
{
    // A reference into the shared cache, so the box built below stays there for the next tile. An
    // emptied slot is simply filled again.
    StyleRef &slot = active ? tiles().active : tiles().normal;
    if (!slot)
        slot = active ? style(ACCENT_SOFT, ACCENT, 2, 14, even(TILE_PADDING))
                      : style(SURFACE_ALT, BORDER, 1, 14, even(TILE_PADDING));
    return slot;
}

// Works like tile_style with its own two slots. The inactive tile keeps the plain surface and
// shows danger only in its border; the active one is tinted as well.
StyleRef UIKit::tile_style_danger(bool active)
{
    StyleRef &slot = active ? tiles().danger_active : tiles().danger;
    if (!slot)
        slot = active ? style(KitColor::at_opacity(DANGER, 0.14), DANGER, 2, 14, even(8))
                      : style(SURFACE_ALT, KitColor::at_opacity(DANGER, 0.55), 1, 14, even(8));
    return slot;
}

// --- Empty and loading states -----------------------------------------------------------------

QWidget *UIKit::empty_state(const QString &glyph, const QString &text, const QString &hint, const QColor &color_in)
{
    // An invalid colour means that the caller chose none.
    const QColor color = color_in.isValid() ? color_in : MUTED;
    QWidget *column = vbox(10);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *badge = new KitPanel;
    // The recipe holds a TokenColor, not the plain colour, so the fill and border follow that
    // token when it runs again. The radius of 28 is half the badge's side of 56, which makes the
    // square a circle.
    badge->set_style_recipe([tint = TokenColor(color)] {
        const QColor c = tint.now();
        return StyleRef(style(KitColor::at_opacity(c, 0.12), KitColor::at_opacity(c, 0.38), 1, 28, even(10)));
    });
    badge->setObjectName(QStringLiteral("EmptyBadge"));
    badge->setFixedSize(px(56), px(56));
    QLabel *mark = make_label(glyph, color, 22);
    mark->setAlignment(Qt::AlignCenter);
    badge->column()->addWidget(mark);
    box_layout(column)->addWidget(badge, 0, Qt::AlignHCenter);
    QLabel *body = label(text);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    box_layout(column)->addWidget(body);
    if (!hint.isEmpty()) {
        QLabel *small = muted(hint, 14);
        small->setAlignment(Qt::AlignHCenter);
        small->setWordWrap(true);
        box_layout(column)->addWidget(small);
    }
    return column;
}

KitShimmer *UIKit::skeleton(int height)
{
    return new KitShimmer(height);
}

QWidget *UIKit::skeleton_list(int rows, int height, int sep)
{
    QWidget *column = vbox(sep);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Mouse events pass through the column and its rows to whatever lies beneath, so placeholders
    // never take a press.
    column->setAttribute(Qt::WA_TransparentForMouseEvents);
    // At least one row is drawn: 0 or -2 gives one, 3 gives three.
    for (int i = 0; i < std::max(1, rows); ++i)
        box_layout(column)->addWidget(skeleton(height));
    return column;
}

KitSpinner *UIKit::spinner(int diameter, const QColor &color)
{
    // The default accent is read here, once, and handed over as a plain colour.
    return new KitSpinner(diameter, color.isValid() ? color : ACCENT);
}

KitProgress *UIKit::progress(double value)
{
    return new KitProgress(value);
}

// The fallback is tried whenever the first path gives no picture, an empty path included. The
// result is still null if both fail, so the caller has to check it.
QPixmap UIKit::icon_texture(const QString &path, const QString &fallback_path)
{
    QPixmap pixmap = load_icon(path);
    if (pixmap.isNull() && !fallback_path.isEmpty())
        pixmap = load_icon(fallback_path);
    return pixmap;
}
