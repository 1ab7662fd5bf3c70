#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// When the widget holding the keyboard focus is freed (a list rebuilt under a pressed button,
// a card removed), the focus would go nowhere and the keys with it: Escape and Alt+Left would do
// nothing until Tab was pressed. The keeper hands the focus to the freed widget's screen (the
// nearest root the kit's theme is set on: a screen or a dialog, else the window), so the back
// keys step back at once. A focus that leaves for any other reason (the window deactivated,
// another widget taking it) is left alone.
class FocusKeeper final : public QObject {
    Q_OBJECT
public:
    explicit FocusKeeper(QObject *parent = nullptr);

    // The widget that takes the focus for a freed `widget`: its nearest themed ancestor, else
    // its window; null when there is none.
    static QWidget *screen_of(QWidget *widget);

private:
    void focus_changed(QWidget *old, QWidget *now);
};
