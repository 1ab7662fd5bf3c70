#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// A drawing layer above the screens: a widget that fills the window. By default it lets the
// pointer through everywhere except on its panels, so a full-screen layer never swallows taps
// meant for the screen below; a blocking layer takes every press in its area.
class Layer : public QWidget {
    Q_OBJECT
public:
    enum class Input { Panels, Block };

    explicit Layer(int order, QWidget *parent = nullptr);

    int order() const { return order_; }
    // A name several layers share ("toast_ui"), so that they can be counted.
    QString group() const { return group_; }
    void set_group(const QString &group) { group_ = group; }

    Input input() const { return input_; }
    void set_input(Input input);
    // A widget of the layer that catches the pointer; the layer follows its place, size and
    // visibility. It may be registered before it is put inside the layer.
    void add_panel(QWidget *panel);
    // Where the layer takes the pointer, in its own coordinates; empty when it takes nothing.
    QRegion input_region() const;
    // Rebuilds the input region now; the layer also does it by itself when a panel moves.
    void update_input_region();

    // Attach order among layers of equal order: later ones draw on top.
    quint64 attach_seq() const { return attach_seq_; }

    // Vertical shift of the whole layer from its resting place, in logical px.
    Q_PROPERTY(double offset_y READ offset_y WRITE set_offset_y)
    double offset_y() const { return offset_y_; }
    void set_offset_y(double offset);

    // Takes the layer out of the stack (and its group) at once and frees it at the end of the
    // frame.
    void release();
    bool released() const { return released_; }
    // Fades the widget (the layer's root) out over the given seconds, then releases the layer;
    // at once when the widget is gone or not on a window. The layer keeps its input until it
    // is released, so a tap during the fade reaches nothing below.
    void fade_out_and_release(QWidget *root, double seconds);

    // For a layer that covers the screen: it takes the keyboard when shown and keeps Tab among
    // its own widgets, so that no key reaches what lies below, as no tap does; when it goes,
    // the focus returns to where it was. The back keys call on_back.
    void hold_keys(std::function<void()> on_back);

    // The parts of a layer that covers the screen, each filling it: the root (what fades), a
    // black backdrop at the given opacity and the margin holder with the given margin on every
    // side, named <prefix>Root, <prefix>Dim and <prefix>SafeArea.
    struct Cover {
        QWidget *root = nullptr;
        QWidget *area = nullptr;
    };
    Cover build_cover(const QString &prefix, double dim_alpha, int margin);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class LayerHost;
    void schedule_update();

    int order_;
    QString group_;
    Input input_ = Input::Panels;
    QList<QPointer<QWidget>> panels_;
    bool update_pending_ = false;
    bool released_ = false;
    bool fading_ = false;
    double offset_y_ = 0.0;
    quint64 attach_seq_ = 0;
    bool holds_keys_ = false;
    std::function<void()> on_back_;
    QPointer<QWidget> focus_before_;
};

// Stacks the drawing layers of one window in their order, front to back:
// maintenance overlay 200, lesson plan 195, maintenance banner 190, toasts 128, onboarding 100,
// help screen 90, sign-in maintenance notice 60. The screens lie below all of them. Dialogs on
// the window (KitDialog) take their place among the layers at DIALOGS.
class LayerHost : public QObject {
    Q_OBJECT
public:
    static constexpr int MAINTENANCE_OVERLAY = 200;
    static constexpr int MAINTENANCE_PLAN = 195;
    static constexpr int MAINTENANCE_BANNER = 190;
    static constexpr int TOASTS = 128;
    static constexpr int DIALOGS = 110;
    static constexpr int ONBOARDING = 100;
    static constexpr int HELP = 90;
    static constexpr int LOGIN_NOTICE = 60;

    // Installs the host on a top-level window; the window owns it.
    explicit LayerHost(QWidget *window);

    // The host of the window that widget lives in; null when that window has none, which is
    // also what "not in the tree" means for the kit.
    static LayerHost *of(const QWidget *widget);
    static bool in_tree(const QWidget *widget) { return of(widget) != nullptr; }

    QWidget *window() const { return window_; }
    // Takes the layer onto the window, fills the window with it and restacks every layer.
    void add_layer(Layer *layer);
    // Back to front.
    QList<Layer *> layers() const;
    QList<Layer *> layers_in_group(const QString &group) const;
    // Stacks a widget of the window that is no layer (a dialog) at an order among the layers;
    // it keeps that place on every restack.
    void stack(QWidget *widget, int order);
    // Puts the layers back in order above the window's other children (the screen).
    void restack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    quint64 next_seq_ = 1;
};
