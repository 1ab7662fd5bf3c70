#pragma once

#include <QList>
#include <QString>

class KitButton;
class KitLineEdit;
class KitPanel;
class QLabel;
class QWidget;

// The PIN lock's widget tree, built in code over the kit's glow background: a centred card with
// the title, the four digit fields, the status line and the two buttons. It holds no state of
// the lock; LockScreen drives it.
class LockView {
public:
    static constexpr int PIN_FIELD_WIDTH = 56;
    static constexpr int PIN_FIELD_HEIGHT = 64;
    static constexpr int PIN_FONT_SIZE = 24;
    static constexpr int BOX_MIN_WIDTH = 300;

    enum class Tone { Error, Notice };

    // Builds the tree into root, which gets a vertical layout holding one margin container.
    explicit LockView(QWidget *root);

    QWidget *margins = nullptr;
    KitPanel *card = nullptr;
    QWidget *box = nullptr;
    QLabel *title = nullptr;
    QLabel *subtitle = nullptr;
    QWidget *fields_row = nullptr;
    QList<KitLineEdit *> fields;
    QLabel *status = nullptr;
    KitButton *unlock_button = nullptr;
    KitButton *forgot_button = nullptr;

    // The status line shows errors in the danger colour and notices muted; it is hidden
    // whenever its text is empty.
    void set_status(const QString &text, Tone tone = Tone::Error);
    void clear_status() { set_status(QString()); }
    // The fields and the unlock button take input, or wait (the forgotten-PIN path stays open).
    void set_input_enabled(bool enabled);
    // The box is 300 wide unless the screen is narrower than that with its margins (a phone at
    // the largest UI scale): then it takes what there is instead of pushing past the edge.
    void fit_width(int root_width);
};
