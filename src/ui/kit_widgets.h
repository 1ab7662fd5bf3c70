#pragma once

// The kit's painted widgets. Each paints itself from style records (StyleBox, ControlLook):
// its own look where a factory gave it one, laid over the look of its kind in the nearest
// theme up the parent chain (or the current theme when it has none yet). No style sheets.

#include "ui/kit_motion.h"
#include "ui/kit_theme.h"
#include "ui/style_box.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The kinds of control a theme holds a look for; a kit widget names its own kind.
enum class LookKind { PushButton, LineEdit, TextArea, CheckBox, Switch, OptionButton, LinkButton };

namespace KitLook {
ThemeRef theme_for(const QWidget *widget);
const ControlLook &of_kind(const KitTheme &theme, LookKind kind);
// The text colour of a state, the normal one where the state has none.
QColor text_for(const ControlLook &look, bool enabled, bool pressed, bool hovered, bool focused);
// How far from its left edge a kit field's text starts under the widget's theme, so other
// controls in the same column can put their text on the same line.
int field_text_inset(const QWidget *widget);
} // namespace KitLook

// A widget that carries a ControlLook of its own over its kind's look in the theme.
class KitLookHolder {
public:
    explicit KitLookHolder(LookKind kind) : kind_(kind) {}
    virtual ~KitLookHolder() = default;
    LookKind kind() const { return kind_; }
    const ControlLook &own_look() const { return own_; }
    void set_own_look(const ControlLook &look);
    // An own look made from the tokens in force, made again by each refresh_look(), so a theme
    // switch gives it the new palette's colours. set_own_look() drops the recipe.
    void set_look_recipe(std::function<ControlLook()> recipe);
    // The look in force: own slots over the theme's.
    ControlLook look() const;
    // Takes the look again, after the theme above the widget changed.
    void refresh_look();

protected:
    virtual QWidget *as_widget() = 0;
    virtual const QWidget *as_widget() const = 0;
    virtual void look_changed() {}

private:
    LookKind kind_;
    ControlLook own_;
    std::function<ControlLook()> recipe_;
};

// One styled panel around its content (a card, chip, bubble, badge or dialog panel). The panel
// lays its children in a column inside the style's inner margin. Its rect is the box itself, so
// a card lines up with the fields and buttons beside it; the shadow, when there is one, falls
// outside that rect and is painted by the parent under the panel (clipped by the parent).
class KitPanel : public QWidget {
    Q_OBJECT
public:
    explicit KitPanel(StyleRef style = {}, QWidget *parent = nullptr);
    // Null: the theme's panel look.
    StyleRef style() const { return style_; }
    // A fixed style: it drops the recipe.
    void set_style(StyleRef style);
    // A style made from the tokens in force, made again by retheme().
    void set_style_recipe(std::function<StyleRef()> recipe);
    // Takes the colours of the palette in force again, after a theme switch.
    virtual void retheme();
    StyleRef style_in_force() const;
    QVBoxLayout *column() const { return column_; }
    // The rectangle the box itself is painted in: the whole panel.
    QRect box_rect() const;
    // Where the shadow falls, in the parent's coordinates; empty without a shadow.
    QRect shadow_rect() const;
    // Keeps the shadow inside the panel's own rect, around a smaller box: for a panel alone on
    // a masked layer (a toast), where nothing outside the panel is drawn.
    void set_shadow_inside(bool inside);
    bool shadow_inside() const { return shadow_inside_; }
    // Paints the shadows of parent's visible child panels that reach into the region being
    // painted, in their stacking order: a column of a thousand cards paints the few on screen.
    static void paint_child_shadows(QPainter &painter, const QWidget *parent, const QRegion &dirty);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    virtual void paint_box(QPainter &painter);

private:
    void update_margins();
    void watch_parent();
    void update_shadow(const QRect &old_shadow = {});

    void put_style(StyleRef style);

    StyleRef style_;
    std::function<StyleRef()> recipe_;
    QVBoxLayout *column_ = nullptr;
    bool shadow_inside_ = false;
};

// A placeholder row whose opacity pulses while it is visible.
class KitShimmer : public KitPanel {
    Q_OBJECT
public:
    explicit KitShimmer(int height, QWidget *parent = nullptr);
    double opacity() const { return opacity_; }
    double phase() const { return phase_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paint_box(QPainter &painter) override;

private:
    FrameLoop loop_;
    double phase_ = 0.0;
    double opacity_ = 0.6;
};

// A rotating arc over a faint ring; turns only while visible.
class KitSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr double RADIANS_PER_SECOND = 5.6;
    // A token's colour follows the palette in force.
    KitSpinner(int diameter, const QColor &color, QWidget *parent = nullptr);
    double angle() const { return angle_; } // radians, within one turn
    QColor color() const { return color_.now(); }
    bool is_turning() const { return loop_.is_running(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    FrameLoop loop_;
    TokenColor color_;
    double angle_ = 0.0;
};

// A thin bar for a value from 0 to 1.
class KitProgress : public QWidget {
    Q_OBJECT
public:
    explicit KitProgress(double value = 0.0, QWidget *parent = nullptr);
    double value() const { return value_; }
    // Limited to 0..1; a value that is not a number counts as 0.
    void set_value(double value);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double value_ = 0.0;
};

// A full-width 1 px line in the border colour of the palette in force that lets touches through.
class KitDivider : public QWidget {
    Q_OBJECT
public:
    explicit KitDivider(QWidget *parent = nullptr);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Push buttons of the kit: ordinary, primary, icon and link buttons share this painter.
class KitButton : public QPushButton, public KitLookHolder {
    Q_OBJECT
public:
    explicit KitButton(const QString &text, LookKind kind = LookKind::PushButton, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool focus_visible() const { return focus_visible_; }
    // A label too long for the width goes on over more lines, the button growing in height,
    // instead of being cut short. Only for a button without an icon.
    void set_word_wrap(bool on);
    bool word_wrap() const { return word_wrap_; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // Whether the caption is not shown whole at the present size: cut short with "…", or, when
    // it wraps, a word wider than the button or lines taller than it.
    bool caption_cut() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QWidget *as_widget() override { return this; }
    const QWidget *as_widget() const override { return this; }
    void look_changed() override;

private:
    bool focus_visible_ = false;
    bool word_wrap_ = false;
    int wrapped_height_ = 0; // at the present width, so that layouts without height-for-width see it
};

class KitLineEdit : public QLineEdit, public KitLookHolder {
    Q_OBJECT
public:
    explicit KitLineEdit(const QString &placeholder = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The placeholder of an empty field too long for one line goes on over more lines, the field
    // growing in height, instead of being cut short.
    bool placeholder_wrapped() const { return placeholder_lines_ > 1; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QWidget *as_widget() override { return this; }
    const QWidget *as_widget() const override { return this; }
    void look_changed() override;

private:
    QRect placeholder_rect() const;
    void fit_placeholder();

    int placeholder_lines_ = 1;
    int placeholder_height_ = 0; // at the present width, so that the layouts see it
};

class KitTextArea : public QPlainTextEdit, public KitLookHolder {
    Q_OBJECT
public:
    explicit KitTextArea(const QString &placeholder = {}, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QWidget *as_widget() override { return this; }
    const QWidget *as_widget() const override { return this; }
    void look_changed() override;
};

class KitCheckBox : public QCheckBox, public KitLookHolder {
    Q_OBJECT
public:
    explicit KitCheckBox(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    QWidget *as_widget() override { return this; }
    const QWidget *as_widget() const override { return this; }
};

// An on/off switch: the text, and a track with a knob at the end of the row.
class KitSwitch : public QAbstractButton, public KitLookHolder {
    Q_OBJECT
public:
    explicit KitSwitch(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    QWidget *as_widget() override { return this; }
    const QWidget *as_widget() const override { return this; }
};

// A drop-down choice button.
class KitOptionButton : public QComboBox, public KitLookHolder {
    Q_OBJECT
public:
    explicit KitOptionButton(const QStringList &items = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The list opens in the theme's popup-menu look, not the platform's.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // A closed list takes no wheel notch as a choice: the notch goes on to the page, which
    // scrolls. The value changes only on a choice in the open list or by the keys.
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The choice shown: a text too long for one line goes on over more lines, the button
    // growing in height, instead of ending in "…".
    QRect choice_rect() const;
    void fit_choice();
    int choice_height_ = 0; // at the present width, so that the layouts see it
    QWidget *as_widget() override { return this; }
    const QWidget *as_widget() const override { return this; }
};
