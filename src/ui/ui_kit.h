#pragma once

// UIKit: the theme and widget kit that every screen builds its tree from.
//
// How styles are represented. Nothing in the kit carries a per-widget style sheet (measured:
// style sheets cost about twice the time and five times the memory of painted widgets). A look
// is data:
//   - StyleBox (style_box.h) is one flat style: fill, border colour and width, four corner
//     radii, inner margin, shadow (colour, size, offset) and anti-aliasing, in logical px.
//     StyleRef is a shared, immutable StyleBox; the recipes below (_box, _soft_box, ...) each
//     make a new one, the cached launcher tile styles are the same object for every caller.
//   - ControlLook (kit_theme.h) is the look of one kind of control: a StyleRef per state
//     (normal, hover, pressed, disabled, focus, read-only) and a text colour per state.
//   - KitTheme is the record of every kind's look plus the default font and a QPalette for the
//     parts Qt paints itself (text, selection, placeholder, tooltips). theme() builds one from
//     the tokens in force; apply_theme(root) puts it on a screen root as the dynamic property
//     "uikit_theme" together with its palette and font, and kit widgets below that root paint
//     from the nearest theme up their parent chain.
//   - A kit widget (kit_widgets.h: KitButton, KitLineEdit, KitPanel, ...) may carry its own
//     ControlLook (a primary button, an icon button, a field marked invalid); its own slots lie
//     over the theme's, so a state it does not set follows the theme. own_look() reads it back,
//     set_own_look() restores it. Panels (cards, chips, bubbles) carry one StyleRef instead:
//     card_style() reads it back, set_card_style() restores it.
//   - Labels are plain QLabels (Qt::PlainText) with their colour in the palette and their size
//     in the font. A text that may run longer than its line is a wrapped label (wrapped(),
//     wrapped_muted()), which breaks into lines rather than being cut; callers set alignment.
//   - Transforms the kit animates (press scale, spin, entrance opacity, invalid tint) live in
//     one KitTransform per widget (kit_motion.h), whose values tests read.
// Every size and font passes through the UI scale factor of the settings store (px()).

#include "ui/kit_theme.h"
#include "ui/style_box.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QJsonValue>
#include <QPixmap>
#include <QList>
#include <QMargins>
#include <QVariant>
#include <QString>
#include <QVariantMap>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QWidget;
class KitButton;
class KitCheckBox;
class KitLineEdit;
class KitOptionButton;
class KitPanel;
class KitProgress;
class KitShimmer;
class KitSpinner;
class KitSwitch;
class KitTextArea;
class PullToRefresh;
class TouchScroll;

namespace UIKit {

// Theme modes.
inline const QString MODE_DARK = QStringLiteral("dark");
inline const QString MODE_LIGHT = QStringLiteral("light");
inline const QString MODE_SYSTEM = QStringLiteral("system");

// Colour tokens: always the palette in force, read when a widget is built.
inline QColor BG, SURFACE, SURFACE_ALT, BORDER, ACCENT, ACCENT_PRESSED, ACCENT_SOFT, ACCENT_INFO, ACCENT_INFO_SOFT,
    ACCENT_TEXT, TEXT, MUTED, SUCCESS, DANGER, WARNING, GLOW, SKELETON, SKELETON_BORDER, GRABBER, GRABBER_HOVER;
inline double SHADOW_ALPHA = 0.35;
inline double DIM_ALPHA = 0.55;

// Fixed sizes in logical px, the same in both palettes.
constexpr int RADIUS = 16;
constexpr int PADDING = 16;
constexpr int TILE_PADDING = 8;
constexpr int CONTROL_HEIGHT = 50;
constexpr int ICON_SIZE = 48;
constexpr int BODY_FONT_SIZE = 16;
constexpr int TITLE_FONT_SIZE = 22;
constexpr int CAPTION_FONT_SIZE = 14;

// The palette keys, in table order, with the token each one fills.
const QStringList &palette_keys();
// "dark" and "light" to their palette records (QColor values, opacities as numbers).
const QHash<QString, QVariantMap> &PALETTES();

// The UI scale: a logical size in device-independent pixels.
int px(double logical);
double scale_factor();
// The platform's default font at a logical pixel size, optionally in the bold face.
QFont font(int logical_size, bool bold = false);
inline QFont bold_font(int logical_size)
{
    return font(logical_size, true);
}

// Theme.
ThemeRef theme();
QString theme_mode();
QString set_theme_mode(const QString &mode);
QString resolve_theme_mode(const QString &mode);
void apply_palette(const QVariantMap &palette);
inline QColor info()
{
    return ACCENT_INFO;
}
inline QColor info_soft()
{
    return ACCENT_INFO_SOFT;
}
// Sets a theme (the current one by default) on a screen root or a dialog.
void apply_theme(QWidget *root, ThemeRef theme = {});
// The theme a widget paints from: its own or the nearest ancestor's; null when none.
ThemeRef theme_of(const QWidget *widget);
int refresh_theme_nodes(QWidget *root);
// The key of the colour token of that colour in the palette in force (empty: none), and a
// token's colour by key. A widget built with a token's colour keeps the key, so a new
// palette finds the colour it stands for.
QString _token_key(const QColor &color);
QColor _token_color(const QString &key);
// Sets a widget's text colour and keeps its token's key (TokenColor), so that
// refresh_theme_nodes gives it that token's colour in the new palette.
void set_text_color(QWidget *widget, const QColor &color);
constexpr const char *TEXT_TOKEN_MARK = "__kit_text_token";

// Contrast audit.
QList<QPair<QString, double>> contrast_report();
double min_contrast();
double contrast_ratio(const QColor &foreground, const QColor &background);
double relative_luminance(const QColor &color);

// Style recipes.
StyleRef _box(const QColor &color, int margin = 16, int radius = 16);
StyleRef _soft_box(int margin = 16, int radius = 16);
StyleRef _danger_box(int margin = 16, int radius = 16);
StyleRef _flat_box(const QColor &color, int radius = 16, int margin = 0);
StyleRef _focus_box();
StyleRef _field_focus_box();
StyleRef _tab_box(const QColor &color);
StyleRef _card_box();
// A style that draws nothing: "no style" for a state that must not fall back to the theme.
StyleRef _empty_box();

// Colours derived from the palette in force, for what the tokens leave open.
// The outline of a control that has no fill to show its edge (an unchecked check box, the
// switch's off track): BORDER moved towards MUTED just far enough to stand out at least
// CONTROL_OUTLINE_CONTRAST from BG, SURFACE and SURFACE_ALT, the grounds controls sit on. The
// target lies above the 3:1 a control's edge needs, because antialiasing softens a thin line
// drawn round a curve: as drawn, the edge still keeps 3:1.
constexpr double CONTROL_OUTLINE_CONTRAST = 3.5;
QColor control_outline();
// The fill of a control at rest (disabled, read-only), which must read quieter than its
// active fill: the recipe's colour where it lies nearer BG than the active fill does (the
// dark palette), else the active fill taken half way to BG (the light palette, whose
// SURFACE is white, brighter than fields, and darkens to a grey heavier than buttons).
QColor quiet_fill(const QColor &recipe, const QColor &active);
// Text in a colour of its own on a tint (a chip): the colour moved towards TEXT just far
// enough to read at TEXT_CONTRAST on the tint laid over BG, SURFACE and SURFACE_ALT. The
// light palette's status colours are dark enough on the page but not on their own tints.
constexpr double TEXT_CONTRAST = 4.5;
QColor readable_on(const QColor &color, const QColor &fill);

// Boxes: a plain widget with a vertical or horizontal box layout, no margins.
QWidget *vbox(int sep = 8);
QWidget *hbox(int sep = 8);
QBoxLayout *box_layout(QWidget *box);

// Scroll containers.
QScrollArea *scroll();
// A scroll area of the kit keeps a gap as wide as its scroll bar between the content and the
// bar while the bar shows (forms, whose fields' edges the grabber would cover).
void keep_clear_of_bar(QScrollArea *scroll);
TouchScroll *attach_touch_scroll(QScrollArea *scroll);
PullToRefresh *attach_pull_to_refresh(QScrollArea *scroll, QWidget *content, std::function<void()> on_refresh);
PullToRefresh *pull_refresh_of(QScrollArea *scroll);
// Scrolls the widget into view once the pending layout passes have run, so that a card just
// added or a text that now wraps to more lines is seen whole; nothing when either is gone or
// the widget is hidden by then. context ends the wait with it.
void scroll_into_view(QScrollArea *scroll, QWidget *widget, QObject *context);
// Removes and frees every child of a list's content except the kit's own (names that start
// with two underscores, such as the pull strip), so the next pull still shows its strip.
void clear_content(QWidget *content);

// Text. Every label shows plain text.
QLabel *label(const QString &text);
QLabel *title(const QString &text);
QLabel *muted(const QString &text, int font_size = CAPTION_FONT_SIZE);
QWidget *section(const QString &title_text, const QString &subtitle = {});
// The label breaks into lines at the width it is given, as plain text; it keeps its font and
// colour. Returned for chaining: wrapped(UIKit::label(text)).
QLabel *wrap(QLabel *label);
// A body text (or one of the given size and weight) that breaks into lines.
QLabel *wrapped(const QString &text, int font_size = BODY_FONT_SIZE, bool bold = false);
// A muted text that breaks into lines: hints, explanations, empty states.
QLabel *wrapped_muted(const QString &text, int font_size = CAPTION_FONT_SIZE);
// A server value as text: the fallback for null (and a missing value) and for "<null>".
QString text_of(const QJsonValue &value, const QString &fallback = {});
// The text as a label shows it, with every web address in it kept on one line: a wrapped
// line never splits "http://" from the host. Only for display; copy the original text.
QString unbroken_addresses(const QString &text);

// Buttons, each with press feedback.
KitButton *button(const QString &text, bool primary = false);
KitButton *icon_button(const QString &glyph, const QString &tooltip = {});
KitButton *refresh_button(const QString &tooltip = QStringLiteral("Обновить"));
KitButton *link_button(const QString &text);
// The tones a tinted button takes its colour from, read from the palette in force.
enum class Tone { Accent, Muted, Success, Danger, Warning };
QColor tone_color(Tone tone);
// The box of the small tinted buttons: rounded, framed in `border`, the frame `width` wide.
StyleRef tinted_box(const QColor &fill, const QColor &border, int width);
// A button in a tone: filled, the colour as background with the text that reads best on it;
// outlined, the raised surface framed and captioned in the colour. Its look is made again from
// the palette on a theme switch; its caption breaks into lines rather than being cut.
KitButton *tinted_button(const QString &text, Tone tone, bool filled = false);
// The looks of the primary and the tinted buttons, from the palette in force, for controls the
// kit paints itself (painted rows) to look as its buttons do.
ControlLook primary_look();
ControlLook tinted_look(Tone tone, bool filled);

// Fields and choices.
KitLineEdit *line_edit(const QString &placeholder = {}, bool secret = false);
KitTextArea *text_area(const QString &placeholder = {});
KitCheckBox *check_box(const QString &text, bool checked = false);
KitSwitch *switch_button(const QString &text, bool on = false);
KitOptionButton *option_button(const QStringList &items = {});
void invalid(QWidget *control, bool on = true);
void clear_invalid(const QList<QObject *> &controls);
bool is_invalid(const QWidget *control);

// Layout helpers.
QWidget *spacer();
QWidget *divider();
KitPanel *card();
// The card's own style, as card() gave it: read back to restore after an override.
StyleRef card_style(const KitPanel *card);
void set_card_style(KitPanel *card, StyleRef style);

// Chips, bubbles and tiles.
KitPanel *chip(const QString &text, const QColor &color);
KitPanel *info_chip(const QString &text);
KitPanel *bubble(bool own = false);
// The bubble's style in the palette in force, for lists that paint their bubbles themselves.
StyleRef bubble_style(bool own = false);
StyleRef tile_style(bool active = false);
StyleRef tile_style_danger(bool active = false);

// Empty and loading states.
QWidget *empty_state(const QString &glyph, const QString &text, const QString &hint = {}, const QColor &color = {});
KitShimmer *skeleton(int height = 64);
QWidget *skeleton_list(int rows = 3, int height = 64, int sep = 8);
KitSpinner *spinner(int diameter = 28, const QColor &color = {});
KitProgress *progress(double value = 0.0);

// Images from the app package (":/..." or "res://..."); null when neither path loads.
QPixmap icon_texture(const QString &path, const QString &fallback_path = {});

// Motion.
void animate_in(QWidget *node, double delay = 0.0);
void animate_press(QAbstractButton *button);
void spin(QWidget *node, double turns = 1.0);
constexpr double PRESS_SCALE = 0.965;
constexpr double PRESS_SECONDS = 0.15;
constexpr double ENTER_SECONDS = 0.22;
constexpr double SPIN_SECONDS = 0.45;

// Dynamic property names of the kit's marks.
constexpr const char *THEME_PROPERTY = "uikit_theme";
constexpr const char *PRESS_MARK = "uikit_press";
constexpr const char *INVALID_MARK = "uikit_invalid";

// Safe area, busy overlay and glow background (safe_area.h, busy_overlay.h,
// glow_background.h hold the rest).
constexpr int MIN_SCREEN_MARGIN = 14;
constexpr const char *BUSY_OVERLAY_NAME = "__busy_overlay";
QMarginsF safe_area_insets();
void set_safe_area_override(const QVariant &value);
QMargins apply_safe_area(QWidget *root, int extra_top = 0);
void watch_safe_area(QWidget *root, int extra_top = 0);
void set_busy(QWidget *host, bool on, const QString &text = QStringLiteral("Загрузка…"));
QWidget *busy(const QString &text = QStringLiteral("Загрузка…"));
// The keys that ask for "back": the system back key, and on a desktop Escape, Alt+Left
// and Backspace, the last only while no text field has the focus (there it deletes).
bool is_back_key(const QKeyEvent *event);
// Enter, Return or Space without Ctrl, Alt or Meta: the keys that press a control reached
// by Tab as a tap would.
bool is_press_key(const QKeyEvent *event);
// The focus came by the keyboard's travel (Tab, Backtab, a shortcut): only then does a
// control wear the focus ring.
bool is_keyboard_focus(Qt::FocusReason reason);
// Whether a control shows the focus ring after the focus comes to it or leaves it, given
// whether it showed one: the keyboard's travel brings the ring, focus handed back (a dialog
// closing, the window coming back) or lent away keeps what was, anything else (a tap) ends it.
bool ring_after_focus_in(bool shown, Qt::FocusReason reason);
bool ring_after_focus_out(bool shown, Qt::FocusReason reason);
// Tab and Backtab over a screen laid on top of others: the focus goes round its own
// controls and never to those underneath. False when the screen is not shown, so that Qt
// moves the focus on as usual.
bool focus_next_within(QWidget *scope, bool next);
// The widgets inside the scope that Tab may reach, in the window's tab order.
QList<QWidget *> tab_stops_within(QWidget *scope);
// Before a screen on top goes: the focus it holds passes to `to`, rather than on to
// whichever control comes next, which might act on a key the learner meant for the screen.
void hand_focus_back(QWidget *from, QWidget *to);
QWidget *gradient_bg();
} // namespace UIKit
