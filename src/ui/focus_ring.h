#pragma once

#include <QObject>

class QWidget;

// Whether a control wears the keyboard's focus ring. It follows the focus events of the widget
// it watches by the kit's rule (UIKit::ring_after_focus_in and _out: the keyboard's travel brings
// the ring, focus lent away and handed back keeps it, a tap ends it) and has it repainted.
class FocusRing final : public QObject {
public:
    explicit FocusRing(QWidget *widget);

    // The keyboard brought the focus (or it was handed back to where the keyboard had it).
    bool visible() const { return visible_; }
    // The ring is to be painted now: visible, and the widget has the focus.
    bool shown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget_;
    bool visible_ = false;
};
