#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class KitButton;
class KitPanel;
class QLabel;
class StackingRow;

// A dialog built in code: a dim over its host and a centred panel with a title, a text, the
// caller's own content and a row of buttons. It never blocks: a button press reports its index
// through `chosen` and closes the dialog, which then emits `closed` and frees itself. A back key
// (Escape on a desktop) dismisses it the same way without a choice. Tests press its buttons by
// object name.
class KitDialog : public QWidget {
    Q_OBJECT
public:
    KitDialog(QWidget *host, const QString &title, const QString &text = {});

    // Adds a button to the row; it closes the dialog after `chosen` unless keep_open is set.
    KitButton *add_button(const QString &text, bool primary = false, const QString &name = {}, bool keep_open = false);
    // The buttons share one row while their whole captions fit in it, else they go one below
    // the other; stack_buttons() puts them one below the other at every width.
    void stack_buttons();
    // A tap outside the panel closes (and so frees) the dialog too, as a back key always does.
    void set_dismissible(bool on) { dismissible_ = on; }
    bool dismissible() const { return dismissible_; }
    // How dark the dim over the host is, 0 to 1; below 0, the theme's own (the default).
    void set_dim_opacity(double opacity) { dim_opacity_ = opacity; }
    double dim_opacity() const;
    KitPanel *panel() const { return panel_; }
    // A column between the text and the buttons for the caller's own widgets.
    QWidget *body() const { return body_; }
    QLabel *title_label() const { return title_; }
    QLabel *text_label() const { return text_; }
    void open();
    void close_dialog();

signals:
    void chosen(int index);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab and Shift+Tab go round the dialog's own controls: the dim blocks every press on the
    // screen behind, so the keyboard must not reach it either.
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    static KitDialog *enclosing_dialog(QWidget *widget);

    QPointer<QWidget> host_;
    // Where the keyboard was before the dialog took it; it goes back there (or to the host) on
    // close, so that the back keys still reach the screen underneath.
    QPointer<QWidget> return_focus_;
    KitPanel *panel_ = nullptr;
    QWidget *body_ = nullptr;
    QWidget *buttons_ = nullptr;
    StackingRow *buttons_row_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *text_ = nullptr;
    int count_ = 0;
    bool closing_ = false;
    bool dismissible_ = false;
    double dim_opacity_ = -1;
    bool pressed_outside_ = false;
};
