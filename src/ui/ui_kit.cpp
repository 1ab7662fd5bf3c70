/*
 * Holds the kit's palette and turns it into the theme, boxes and fonts that widgets paint with.
 * One table ties each palette key to a global token and to its dark and light value. Switching the
 * mode writes the tokens, drops the cached theme and label palettes and then emits a signal; the
 * next request for the theme builds it from the new tokens. Boxes and looks copy token values when
 * they are made, so widgets that already exist need refresh_theme_nodes() after a switch. Colours
 * that have to stay readable are picked by measuring contrast against the backgrounds.
 */
#include "ui/ui_kit.h"

#include "platform/system_services.h"
#include "settings/ui_scale.h"
#include "ui/kit_parts.h"
#include "ui/kit_platform.h"
#include "ui/kit_signals.h"
#include "ui/kit_widgets.h"

#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Colours written as the kit's designers write them: RRGGBB, or RRGGBBAA with the opacity last.
QColor hex(const char *text)
{
    const QByteArray s(text + (text[0] == '#' ? 1 : 0));
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    if (!ok)
        return {};
    // The number of digits decides, not the value: "#FF6B0020" is read as 255, 107, 0 with alpha
    // 32, while "#FF6B00" is opaque.
    if (s.size() == 8)
        return QColor((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// One row of the palette. The key names the colour in palette maps and widget marks, token points
// at the global that painting code reads, and dark and light are the built-in values, which stay
// as they are when a palette is applied.
struct ColorToken {
    const char *key;
    QColor *token;
    QColor dark;
    QColor light;
};

struct NumberToken {
    const char *key;
    double *token;
    double dark;
    double light;
};

const QList<ColorToken> &color_tokens()
{
    namespace K = UIKit;
    using KitColor::rgba;
    // Built on first use, so the static initialiser further down can already walk it. The order
    // counts where two tokens have the same colour, see _token_key().
    static const QList<ColorToken> table = {
        {"bg", &K::BG, hex("#0A0A0C"), hex("#F6F6F8")},
        {"surface", &K::SURFACE, hex("#141417"), hex("#FFFFFF")},
        {"surface_alt", &K::SURFACE_ALT, hex("#1C1C21"), hex("#F0F0F4")},
        {"border", &K::BORDER, hex("#2B2B31"), hex("#D6D6DE")},
        {"accent", &K::ACCENT, hex("#FF6B00"), hex("#C2410C")},
        {"accent_pressed", &K::ACCENT_PRESSED, hex("#E05A00"), hex("#A63809")},
        {"accent_soft", &K::ACCENT_SOFT, hex("#FF6B0020"), rgba(0.761, 0.255, 0.047, 0.12)},
        {"accent_info", &K::ACCENT_INFO, hex("#2DD4BF"), hex("#0D6A63")},
        {"accent_info_soft", &K::ACCENT_INFO_SOFT, hex("#2DD4BF24"), rgba(0.051, 0.416, 0.388, 0.06)},
        {"accent_text", &K::ACCENT_TEXT, hex("#0C0C0E"), hex("#FFFFFF")},
        {"text", &K::TEXT, hex("#F4F4F5"), hex("#121216")},
        {"muted", &K::MUTED, hex("#9A9AA3"), hex("#565660")},
        {"success", &K::SUCCESS, hex("#34D399"), hex("#12713F")},
        {"danger", &K::DANGER, hex("#F87171"), hex("#C0262B")},
        {"warning", &K::WARNING, hex("#FFB020"), hex("#8A5A00")},
        {"glow", &K::GLOW, rgba(0.28, 0.22, 0.45, 1.0), rgba(0.95, 0.93, 0.99, 1.0)},
        {"skeleton", &K::SKELETON, hex("#1C1C21"), hex("#E7E7EE")},
        {"skeleton_border", &K::SKELETON_BORDER, hex("#27272E"), hex("#DCDCE4")},
        {"grabber", &K::GRABBER, hex("#32323A"), hex("#CBCBD6")},
        {"grabber_hover", &K::GRABBER_HOVER, hex("#3E3E48"), hex("#B8B8C6")},
    };
    return table;
}

const QList<NumberToken> &number_tokens()
{
    static const QList<NumberToken> table = {
        {"shadow_alpha", &UIKit::SHADOW_ALPHA, 0.35, 0.16},
        {"dim_alpha", &UIKit::DIM_ALPHA, 0.55, 0.45},
    };
    return table;
}

// Kit state: the palette mode in force and the theme built from it. Process-wide on purpose:
// the colour tokens it fills are read by every painted widget, and the tooltip palette it ends
// in is Qt's own global.
QString g_mode = UIKit::MODE_DARK;
// Null means that the theme has to be built. theme() fills it; a palette or scale change empties
// it.
ThemeRef g_theme;

// The dark palette is in force from the first moment, before any code asks for it.
const bool g_tokens_ready = [] {
    for (const ColorToken &t : color_tokens())
        *t.token = t.dark;
    for (const NumberToken &t : number_tokens())
        *t.token = t.dark;
    return true;
}();

ControlLook text_look(const QColor &text, int size)
{
    ControlLook look;
    look.text = text;
    look.font_size = size;
    return look;
}

// Copies the tokens as they are now, so it must run after they are written. A later token change
// reaches the theme only through a rebuild.
ThemeRef build_theme()
{
    namespace K = UIKit;
    using namespace KitColor;
    auto theme = std::make_shared<KitTheme>();
    theme->font_size = K::BODY_FONT_SIZE;
    theme->font = K::font(K::BODY_FONT_SIZE);

    QPalette &pal = theme->palette;
    // Each role is set for all three groups; only the text roles differ when disabled.
    // text_palette() starts from this palette and relies on it being complete.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        pal.setColor(group, QPalette::Window, K::BG);
        pal.setColor(group, QPalette::WindowText, disabled ? K::MUTED : K::TEXT);
        pal.setColor(group, QPalette::Base, K::SURFACE_ALT);
        pal.setColor(group, QPalette::AlternateBase, K::SURFACE);
        pal.setColor(group, QPalette::Text, disabled ? K::MUTED : K::TEXT);
        pal.setColor(group, QPalette::Button, K::SURFACE_ALT);
        pal.setColor(group, QPalette::ButtonText, disabled ? K::MUTED : K::TEXT);
        pal.setColor(group, QPalette::BrightText, K::ACCENT_TEXT);
        // Translucent, so the highlighted text can keep the normal text colour.
        pal.setColor(group, QPalette::Highlight, at_opacity(K::ACCENT, 0.28));
        pal.setColor(group, QPalette::HighlightedText, K::TEXT);
        pal.setColor(group, QPalette::PlaceholderText, K::MUTED);
        pal.setColor(group, QPalette::ToolTipBase, K::SURFACE_ALT);
        pal.setColor(group, QPalette::ToolTipText, K::TEXT);
        pal.setColor(group, QPalette::Link, K::ACCENT_INFO);
        pal.setColor(group, QPalette::LinkVisited, K::ACCENT_INFO);
        pal.setColor(group, QPalette::Light, K::SURFACE_ALT);
        pal.setColor(group, QPalette::Midlight, K::SURFACE_ALT);
        pal.setColor(group, QPalette::Mid, K::BORDER);
        pal.setColor(group, QPalette::Dark, K::BORDER);
        pal.setColor(group, QPalette::Shadow, Qt::black);
    }

    ControlLook &button = theme->push_button;
    button.normal = K::_box(K::SURFACE_ALT);
    button.hover = K::_box(lightened(K::SURFACE_ALT, 0.06));
    button.pressed = K::_soft_box();
    // Darkening SURFACE makes a quiet fill only in the dark palette; quiet_fill() replaces it
    // where it would stand out more than the enabled button.
    button.disabled = K::_box(K::quiet_fill(darkened(K::SURFACE, 0.2), K::SURFACE_ALT));
    button.focus = K::_focus_box();
    button.text = K::TEXT;
    button.text_hover = K::ACCENT;
    button.text_pressed = K::ACCENT;
    button.text_focus = K::TEXT;
    button.text_disabled = K::MUTED;
    button.font_size = K::BODY_FONT_SIZE;

    theme->label = text_look(K::TEXT, K::BODY_FONT_SIZE);
    theme->rich_label = text_look(K::TEXT, K::BODY_FONT_SIZE);
    theme->rich_label.normal = K::_empty_box();

    ControlLook &edit = theme->line_edit;
    edit.normal = K::_box(K::SURFACE_ALT, 10, 12);
    edit.focus = K::_field_focus_box();
    edit.read_only = K::_box(K::quiet_fill(K::SURFACE, K::SURFACE_ALT), 10, 12);
    edit.text = K::TEXT;
    edit.text_disabled = K::MUTED;
    edit.placeholder = K::MUTED;
    edit.caret = K::ACCENT;
    edit.selection = at_opacity(K::ACCENT, 0.28);
    edit.font_size = K::BODY_FONT_SIZE;

    ControlLook &area = theme->text_area;
    // A copy of the finished line edit look, less the two parts cleared below. A line edit setting
    // added after this line would not reach text areas.
    area = edit;
    area.read_only = nullptr;
    area.placeholder = QColor();

    theme->panel = K::_card_box();
    theme->popup = K::_box(K::SURFACE, 18);

    theme->tooltip.normal = K::_box(K::SURFACE_ALT, 8, 10);
    theme->tooltip.text = K::TEXT;
    theme->tooltip.font_size = K::CAPTION_FONT_SIZE;

    // _flat_box() takes the radius before the margin, the reverse of _box(): the 4 here is a
    // radius.
    theme->scroll_bar.track = K::_flat_box(Qt::transparent, 4);
    theme->scroll_bar.grabber = K::_flat_box(K::GRABBER, 4);
    theme->scroll_bar.grabber_highlight = K::_flat_box(K::GRABBER_HOVER, 4);
    theme->scroll_bar.grabber_pressed = K::_flat_box(K::ACCENT, 4);

    TabLook &tabs = theme->tabs;
    tabs.panel = K::_box(K::BG, 12, K::RADIUS);
    tabs.selected = K::_tab_box(K::ACCENT);
    tabs.unselected = K::_tab_box(K::SURFACE_ALT);
    tabs.hovered = K::_tab_box(lightened(K::SURFACE_ALT, 0.08));
    tabs.disabled = K::_tab_box(K::SURFACE);
    tabs.text_selected = K::ACCENT_TEXT;
    tabs.text_unselected = K::MUTED;
    tabs.text_hovered = K::TEXT;
    tabs.text_disabled = K::MUTED;
    tabs.font_size = K::CAPTION_FONT_SIZE;
    tabs.side_margin = 10;

    ControlLook &check = theme->check_box;
    check.text = K::TEXT;
    check.text_hover = K::ACCENT;
    check.text_pressed = K::ACCENT;
    check.text_disabled = K::MUTED;
    check.font_size = K::BODY_FONT_SIZE;

    theme->switch_button = text_look(K::TEXT, K::BODY_FONT_SIZE);
    theme->switch_button.text_disabled = K::MUTED;

    ControlLook &option = theme->option_button;
    option.normal = K::_box(K::SURFACE_ALT);
    option.hover = K::_box(lightened(K::SURFACE_ALT, 0.06));
    option.pressed = K::_soft_box();
    option.focus = K::_focus_box();
    option.text = K::TEXT;
    option.text_hover = K::ACCENT;
    option.text_disabled = K::MUTED;
    option.font_size = K::BODY_FONT_SIZE;

    ControlLook &link = theme->link_button;
    link.text = K::ACCENT_INFO;
    link.text_hover = lightened(K::ACCENT_INFO, 0.18);
    link.text_pressed = darkened(K::ACCENT_INFO, 0.12);
    link.text_focus = K::ACCENT_INFO;
    link.font_size = K::BODY_FONT_SIZE;

    theme->popup_menu.panel = K::_box(K::SURFACE_ALT, 8, 12);
    // Radius 8 and margin 6, whereas the panel above has margin 8 and radius 12.
    theme->popup_menu.hovered_item = K::_flat_box(K::ACCENT_SOFT, 8, 6);
    theme->popup_menu.text = K::TEXT;
    theme->popup_menu.text_hover = K::ACCENT;
    theme->popup_menu.font_size = K::BODY_FONT_SIZE;

    theme->progress.track = K::_flat_box(K::SURFACE_ALT, 4);
    theme->progress.fill = K::_flat_box(K::ACCENT_INFO, 4);
    theme->h_separator.line = K::_flat_box(K::BORDER, 1);
    theme->h_separator.separation = 12;
    theme->v_separator.line = K::_flat_box(K::BORDER, 1);
    return theme;
}

// The palette every kit label of one text colour carries: the theme's, with that colour for
// the text in every group, one for all labels of the colour. It resolves every role, so a label
// placed under a parent takes nothing from it: each move of a label or of a card holding it
// compares two shared palettes instead of making the label a palette of its own, which a
// thousand labels felt.
QHash<quint64, QPalette> &text_palettes()
{
    static QHash<quint64, QPalette> palettes;
    return palettes;
}

QPalette text_palette(const QColor &color)
{
    QHash<quint64, QPalette> &palettes = text_palettes();
    // The key includes the opacity, so two colours that differ only in alpha get separate
    // palettes.
    const quint64 key = color.rgba64();
    auto found = palettes.constFind(key);
    if (found != palettes.constEnd())
        return found.value();
    // The other roles come from the current theme, which is why drop_caches() clears these
    // palettes together with it.
    QPalette pal = UIKit::theme()->palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::WindowText, color);
    // The full mask is also the mark by which carries_text_palette() knows a shared palette again.
    pal.setResolveMask(~QPalette::ResolveMask(0));
    return palettes.insert(key, pal).value();
}

// A label without a palette of its own, or with the one above, takes the shared palette; a
// widget given other colours of its own keeps them and has only its text colour set.
bool carries_text_palette(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) &&
        (!widget->testAttribute(Qt::WA_SetPalette) || widget->palette().resolveMask() == ~QPalette::ResolveMask(0));
}

// Call it after the tokens are written. Both caches are emptied before the signal, so a receiver
// that asks for the theme gets one built from the new tokens.
void drop_caches()
{
    g_theme.reset();
    text_palettes().clear();
    emit KitSignals::instance()->palette_applied();
}

} // namespace

const QStringList &UIKit::palette_keys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const ColorToken &t : color_tokens())
            out << QString::fromLatin1(t.key);
        for (const NumberToken &t : number_tokens())
            out << QString::fromLatin1(t.key);
        return out;
    }();
    return keys;
}

const QHash<QString, QVariantMap> &UIKit::PALETTES()
{
    // Made from the table's built-in values, not from the live tokens, so a custom palette does
    // not change what this returns. Colours are stored as QColor and numbers as double, types that
    // apply_palette() accepts.
    static const QHash<QString, QVariantMap> palettes = [] {
        QVariantMap dark, light;
        for (const ColorToken &t : color_tokens()) {
            dark.insert(QString::fromLatin1(t.key), t.dark);
            light.insert(QString::fromLatin1(t.key), t.light);
        }
        for (const NumberToken &t : number_tokens()) {
            dark.insert(QString::fromLatin1(t.key), t.dark);
            light.insert(QString::fromLatin1(t.key), t.light);
        }
        return QHash<QString, QVariantMap>{{MODE_DARK, dark}, {MODE_LIGHT, light}};
    }();
    return palettes;
}

double UIKit::scale_factor()
{
    return UiScale::factor();
}

int UIKit::px(double logical)
{
    // Rounds to the nearest pixel, halves away from zero: 13 at a factor of 1.5 is 19.5 and
    // becomes 20. A small size at a small factor can become 0.
    return int(std::lround(logical * UiScale::factor()));
}

QFont UIKit::font(int logical_size, bool bold)
{
    QFont f = QGuiApplication::font();
    // Qt takes only pixel sizes above 0, so a size that rounds down to nothing is raised to 1.
    f.setPixelSize(std::max(1, px(logical_size)));
    // Without a default font family there is no bold face; the font stays as it is.
    if (bold && !f.family().isEmpty())
        f.setWeight(QFont::Bold);
    return f;
}

ThemeRef UIKit::theme()
{
    // The static makes the connection once, on the first call, however often the theme is asked
    // for. The shared label palettes can outlive a scale change, since they hold colours and no
    // sizes.
    static const bool follows_scale = [] {
        // Fonts in the theme carry the scale; the next theme() after a change builds afresh.
        QObject::connect(UiScale::notifier(), &UiScaleNotifier::factor_changed, [] { g_theme.reset(); });
        return true;
    }();
    Q_UNUSED(follows_scale);
    Q_UNUSED(g_tokens_ready);
    if (!g_theme)
        g_theme = build_theme();
    return g_theme;
}

QString UIKit::theme_mode()
{
    return g_mode;
}

QString UIKit::resolve_theme_mode(const QString &mode)
{
    // An explicit light or dark wins, whatever its case or surrounding spaces. Any other text, the
    // empty one included, follows the system's setting, and dark is used when the system gives no
    // answer.
    const QString m = mode.trimmed().toLower();
    if (m == MODE_LIGHT)
        return MODE_LIGHT;
    if (m == MODE_DARK)
        return MODE_DARK;
    const std::optional<bool> dark = KitPlatform::system().dark_mode();
    if (dark.has_value())
        return *dark ? MODE_DARK : MODE_LIGHT;
    return MODE_DARK;
}

QString UIKit::set_theme_mode(const QString &mode)
{
    const QString resolved = resolve_theme_mode(mode);
    // The same mode with a built theme changes nothing and emits no signal. Without a built theme,
    // as at the start, the palette is applied again even if the mode is unchanged.
    if (resolved == g_mode && g_theme)
        return resolved;
    // Set before the palette is applied, because that emits the signal and a receiver may ask for
    // the mode.
    g_mode = resolved;
    apply_palette(PALETTES().value(resolved, PALETTES().value(MODE_DARK)));
    return resolved;
}

// Takes partial maps: a key that is missing or holds the wrong type leaves its token at the
// present value. Colours must be QColor values; a string such as "#FF6B00" is skipped.
void UIKit::apply_palette(const QVariantMap &palette)
{
    for (const ColorToken &t : color_tokens()) {
        const QVariant v = palette.value(QString::fromLatin1(t.key));
        if (v.metaType() == QMetaType::fromType<QColor>())
            *t.token = v.value<QColor>();
    }
    for (const NumberToken &t : number_tokens()) {
        const QVariant v = palette.value(QString::fromLatin1(t.key));
        // Whole numbers are accepted besides floating ones, so a value given as 1 works like 1.0.
        // Strings and booleans are ignored.
        switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            *t.token = v.toDouble();
            break;
        default:
            break;
        }
    }
    // Once, after the last token, so that no receiver of the signal sees a half-written palette.
    drop_caches();
}

void UIKit::apply_theme(QWidget *root, ThemeRef theme)
{
    if (!root)
        return;
    if (!theme)
        theme = UIKit::theme();
    // The property marks this widget as a theme node: theme_of() searches upwards for it and
    // refresh_theme_nodes() renews the widgets that have it.
    root->setProperty(THEME_PROPERTY, QVariant::fromValue(theme));
    root->setPalette(theme->palette);
    root->setFont(theme->font);
    // Tooltips are windows of their own and take nothing from the screen they explain; below a
    // kit theme they are drawn in the theme's tooltip box.
    KitToolTip::install();
    // These two are global to the application, so the latest call decides for all tooltips,
    // whichever root it was made for.
    QToolTip::setPalette(theme->palette);
    QToolTip::setFont(font(theme->tooltip.font_size > 0 ? theme->tooltip.font_size : CAPTION_FONT_SIZE));
    root->update();
}

ThemeRef UIKit::theme_of(const QWidget *widget)
{
    // The nearest themed widget wins, starting with the widget itself. Without one on the way up
    // the result is null, not the current theme.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(THEME_PROPERTY);
        if (v.isValid())
            return v.value<ThemeRef>();
    }
    return {};
}

// Brings a widget tree up to date after a palette switch. A node that was given a theme of its own
// gets the current one as well. The result counts the theme nodes, not all the widgets that were
// updated.
int UIKit::refresh_theme_nodes(QWidget *root)
{
    if (!root)
        return 0;
    int changed = 0;
    // findChildren() returns descendants only, so the root is put in by hand.
    QList<QWidget *> nodes{root};
    nodes += root->findChildren<QWidget *>();
    const ThemeRef current = theme();
    // Themes go first: apply_theme() sets a whole palette, which would overwrite a text colour set
    // by the second loop on the same widget.
    for (QWidget *w : nodes) {
        if (!w->property(THEME_PROPERTY).isValid())
            continue;
        apply_theme(w, current);
        ++changed;
    }
    // Kit widgets carry their text colours in their own palette, taken when they were built:
    // each takes them again from the new theme, as the fill it paints does. Own looks and panel
    // styles made from tokens are made again from the new ones.
    for (QWidget *w : nodes) {
        if (auto *holder = dynamic_cast<KitLookHolder *>(w)) {
            holder->refresh_look();
            // The danger look lies over the own look, which the refresh just made again.
            if (is_invalid(w))
                invalid(w, true);
        }
        if (auto *panel = qobject_cast<KitPanel *>(w))
            panel->retheme();
        // The mark names the token the text colour came from. Where it is empty or unknown the
        // colour stays invalid and the widget's palette is not touched here.
        const QString key = w->property(TEXT_TOKEN_MARK).toString();
        const QColor color = key.isEmpty() ? QColor() : _token_color(key);
        if (color.isValid() && carries_text_palette(w)) {
            w->setPalette(text_palette(color));
        } else if (color.isValid()) {
            QPalette pal = w->palette();
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                pal.setColor(group, QPalette::WindowText, color);
            w->setPalette(pal);
        }
        w->update();
    }
    return changed;
}

void UIKit::set_text_color(QWidget *widget, const QColor &color)
{
    if (!widget)
        return;
    if (carries_text_palette(widget)) {
        widget->setPalette(text_palette(color));
    } else {
        QPalette pal = widget->palette();
        // Without a group this sets the active, inactive and disabled colour alike.
        pal.setColor(QPalette::WindowText, color);
        widget->setPalette(pal);
    }
    // A colour that is no token clears the mark, so a theme switch leaves it as it was set.
    widget->setProperty(TEXT_TOKEN_MARK, _token_key(color));
}

// Remembers which token the colour equals at this moment, so build it from a token of the palette
// in force. The dark ACCENT #FF6B00 is kept as "accent", and now() gives #C2410C after a switch to
// light. A colour that equals no token stays fixed.
TokenColor::TokenColor(const QColor &color) : key_(UIKit::_token_key(color)), fixed_(color) {}

QColor TokenColor::now() const
{
    if (key_.isEmpty())
        return fixed_;
    const QColor color = UIKit::_token_color(key_);
    return color.isValid() ? color : fixed_;
}

// Compares with the live tokens, opacity included: ACCENT at 0.28 matches none. The first match in
// table order wins, so the dark #1C1C21, shared by surface_alt and skeleton, gives "surface_alt".
QString UIKit::_token_key(const QColor &color)
{
    for (const ColorToken &t : color_tokens()) {
        if (*t.token == color)
            return QString::fromLatin1(t.key);
    }
    return {};
}

QColor UIKit::_token_color(const QString &key)
{
    for (const ColorToken &t : color_tokens()) {
        if (key == QLatin1String(t.key))
            return *t.token;
    }
    return {};
}

// Gives 0 for black and 1 for white, as the three weights add up to 1. The opacity is ignored, so
// a translucent colour must be mixed with its ground first, as readable_on() does.
double UIKit::relative_luminance(const QColor &color)
{
    auto linear = [](double c) {
        c = std::clamp(c, 0.0, 1.0);
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double UIKit::contrast_ratio(const QColor &foreground, const QColor &background)
{
    const double a = relative_luminance(foreground);
    const double b = relative_luminance(background);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black and white 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Measures the palette in force; to check the other one, switch the mode first. ACCENT_TEXT is
// paired with ACCENT because it is written on accent fills, not on the backgrounds.
QList<QPair<QString, double>> UIKit::contrast_report()
{
    const QList<std::tuple<const char *, const QColor *, const QColor *>> pairs = {
        {"TEXT/BG", &TEXT, &BG},
        {"TEXT/SURFACE", &TEXT, &SURFACE},
        {"TEXT/SURFACE_ALT", &TEXT, &SURFACE_ALT},
        {"MUTED/BG", &MUTED, &BG},
        {"MUTED/SURFACE", &MUTED, &SURFACE},
        {"MUTED/SURFACE_ALT", &MUTED, &SURFACE_ALT},
        {"ACCENT/BG", &ACCENT, &BG},
        {"ACCENT/SURFACE", &ACCENT, &SURFACE},
        {"ACCENT/SURFACE_ALT", &ACCENT, &SURFACE_ALT},
        {"ACCENT_TEXT/ACCENT", &ACCENT_TEXT, &ACCENT},
        {"ACCENT_INFO/BG", &ACCENT_INFO, &BG},
        {"ACCENT_INFO/SURFACE", &ACCENT_INFO, &SURFACE},
        {"ACCENT_INFO/SURFACE_ALT", &ACCENT_INFO, &SURFACE_ALT},
        {"SUCCESS/BG", &SUCCESS, &BG},
        {"SUCCESS/SURFACE", &SUCCESS, &SURFACE},
        {"DANGER/BG", &DANGER, &BG},
        {"DANGER/SURFACE", &DANGER, &SURFACE},
        {"WARNING/BG", &WARNING, &BG},
        {"WARNING/SURFACE", &WARNING, &SURFACE},
    };
    QList<QPair<QString, double>> report;
    for (const auto &[name, fg, bg] : pairs)
        report.append({QString::fromLatin1(name), contrast_ratio(*fg, *bg)});
    return report;
}

double UIKit::min_contrast()
{
    // Any start above 21, the highest possible ratio, would do.
    double lowest = 100.0;
    for (const auto &entry : contrast_report())
        lowest = std::min(lowest, entry.second);
    return lowest;
}

namespace {
// Returns a box that can still be changed, so the builders below can add a border before it is
// handed out as a constant StyleRef. By itself it has neither border nor shadow.
std::shared_ptr<StyleBox> make_box(const QColor &fill, int margin, int radius)
{
    auto box = std::make_shared<StyleBox>();
    box->fill = fill;
    box->set_radius(radius);
    box->content_margin = QMargins(margin, margin, margin, margin);
    return box;
}
} // namespace

StyleRef UIKit::_box(const QColor &color, int margin, int radius)
{
    auto box = make_box(color, margin, radius);
    box->border_color = BORDER;
    box->border_width = 1;
    return box;
}

StyleRef UIKit::_soft_box(int margin, int radius)
{
    auto box = make_box(ACCENT_SOFT, margin, radius);
    box->border_color = ACCENT;
    box->border_width = 1;
    return box;
}

StyleRef UIKit::_danger_box(int margin, int radius)
{
    auto box = make_box(KitColor::at_opacity(DANGER, 0.08), margin, radius);
    box->border_color = DANGER;
    box->border_width = 2;
    return box;
}

StyleRef UIKit::_flat_box(const QColor &color, int radius, int margin)
{
    // The two numbers change places here: callers give radius then margin, make_box() takes margin
    // then radius.
    return make_box(color, margin, radius);
}

StyleRef UIKit::_focus_box()
{
    // The transparent fill is skipped in painting, so only the accent ring is drawn.
    auto box = make_box(Qt::transparent, 16, 16);
    box->border_color = ACCENT;
    box->border_width = 2;
    return box;
}

StyleRef UIKit::_field_focus_box()
{
    // The same fill, margin and radius as the line edit's normal box, so focus changes the border
    // and does not move the text.
    auto box = make_box(SURFACE_ALT, 10, 12);
    box->border_color = ACCENT;
    box->border_width = 2;
    return box;
}

StyleRef UIKit::_tab_box(const QColor &color)
{
    // Only the top corners are rounded; the bottom ones stay square. The zero margin is replaced
    // below, as a tab needs more room at the sides than above and below.
    auto box = make_box(color, 0, 0);
    box->radius_top_left = box->radius_top_right = 10;
    box->content_margin = QMargins(12, 8, 12, 8);
    box->border_color = BORDER;
    box->border_width = 1;
    return box;
}

StyleRef UIKit::_card_box()
{
    // A shared style is constant, so the shadow goes on a copy. Size 10 with this offset needs 5
    // px at the sides, 1 above and 9 below.
    auto box = std::make_shared<StyleBox>(*_box(SURFACE));
    box->shadow_color = KitColor::at_opacity(Qt::black, SHADOW_ALPHA);
    box->shadow_size = 10;
    box->shadow_offset = QPoint(0, 4);
    return box;
}

QColor UIKit::control_outline()
{
    // BORDER is a divider colour, about 1.3:1 on the backgrounds: too faint for the edge of a
    // control. The first step along the way to MUTED (itself above 4.5:1) that is enough.
    constexpr int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        // Step 0 is BORDER itself and step 40 is MUTED; step 10 lies a quarter of the way. The
        // colour must pass on all three backgrounds, since a control can stand on any of them.
        const QColor c = KitColor::mix(BORDER, MUTED, double(i) / steps);
        if (contrast_ratio(c, BG) >= CONTROL_OUTLINE_CONTRAST &&
            contrast_ratio(c, SURFACE) >= CONTROL_OUTLINE_CONTRAST &&
            contrast_ratio(c, SURFACE_ALT) >= CONTROL_OUTLINE_CONTRAST)
            return c;
    }
    return MUTED;
}

// Finds the colour nearest to the given one, on the way to TEXT, that can be read on the fill. The
// fill may be translucent, so what shows through it counts too.
QColor UIKit::readable_on(const QColor &color, const QColor &fill)
{
    // The opacity is taken out here because it serves as the weight of the mix below: a fill at
    // 0.12 over BG becomes 12% fill and 88% BG, which is what painting it there would show.
    const QColor solid = KitColor::at_opacity(fill, 1.0);
    const auto reads = [&](const QColor &c) {
        for (const QColor &ground : {BG, SURFACE, SURFACE_ALT}) {
            if (contrast_ratio(c, KitColor::mix(ground, solid, fill.alphaF())) < TEXT_CONTRAST)
                return false;
        }
        return true;
    };
    constexpr int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const QColor c = KitColor::mix(color, TEXT, double(i) / steps);
        if (reads(c))
            return c;
    }
    // Reached only when step 40, TEXT itself, misses the ratio on one of the grounds; it is
    // returned all the same.
    return TEXT;
}

// Returns the recipe if it stands out from BG less than the active fill does, else a colour
// halfway between the active fill and BG. For the disabled button the dark recipe passes. In the
// light palette it is a grey near #CCCCCC against the active #F0F0F4, so the result is about
// #F3F3F6.
QColor UIKit::quiet_fill(const QColor &recipe, const QColor &active)
{
    if (contrast_ratio(recipe, BG) < contrast_ratio(active, BG))
        return recipe;
    return KitColor::mix(active, BG, 0.5);
}

StyleRef UIKit::_empty_box()
{
    // One object for all callers. It takes no colour from the tokens, so it stays valid across
    // palette switches.
    static const StyleRef empty = std::make_shared<StyleBox>();
    return empty;
}
