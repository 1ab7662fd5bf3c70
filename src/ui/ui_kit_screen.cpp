// UIKit's screen-level services, kept beside the classes that do the work.
#include "ui/busy_overlay.h"
#include "ui/glow_background.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// The margin is declared in two classes; the build stops when the two values drift apart, so
// either constant may be used.
static_assert(UIKit::MIN_SCREEN_MARGIN == SafeArea::MIN_SCREEN_MARGIN);

QMarginsF UIKit::safe_area_insets()
{
    return SafeArea::safe_area_insets();
}

void UIKit::set_safe_area_override(const QVariant &value)
{
    SafeArea::set_safe_area_override(value);
}

QMargins UIKit::apply_safe_area(QWidget *root, int extra_top)
{
    return SafeArea::apply_safe_area(root, extra_top);
}

void UIKit::watch_safe_area(QWidget *root, int extra_top)
{
    SafeArea::watch_safe_area(root, extra_top);
}

void UIKit::set_busy(QWidget *host, bool on, const QString &text)
{
    BusyOverlay::set_busy(host, on, text);
}

QWidget *UIKit::busy(const QString &text)
{
    return new BusyOverlay(text);
}

QWidget *UIKit::gradient_bg()
{
    return new GlowBackground;
}

bool UIKit::is_press_key(const QKeyEvent *event)
{
    // Shift and the keypad flag are left out of the mask: Shift+Space is a press, Ctrl+Enter is
    // not.
    if (!event || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool UIKit::is_keyboard_focus(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

bool UIKit::ring_after_focus_in(bool shown, Qt::FocusReason reason)
{
    if (is_keyboard_focus(reason))
        return true;
    // Focus set by code or regained with the window says nothing about the keyboard, so an
    // existing ring stays and none appears; a mouse click clears it.
    return (reason == Qt::OtherFocusReason || reason == Qt::ActiveWindowFocusReason) && shown;
}

bool UIKit::ring_after_focus_out(bool shown, Qt::FocusReason reason)
{
    // A popup or another window takes the focus for a while, so the ring is remembered for the
    // return.
    return (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) && shown;
}

bool UIKit::is_back_key(const QKeyEvent *event)
{
    if (!event)
        return false;
    // The keypad flag is dropped so that Alt with the keypad's Left still equals AltModifier
    // exactly.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Back:
        return true;
    case Qt::Key_Escape:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Left:
        return modifiers == Qt::AltModifier;
    case Qt::Key_Backspace: {
        if (modifiers != Qt::NoModifier)
            return false;
        const QWidget *focus = QApplication::focusWidget();
        // Backspace edits text in these widgets. With no focused widget the casts give null and
        // the key means back.
        return !(qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QTextEdit *>(focus) ||
                 qobject_cast<const QPlainTextEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus));
    }
    default:
        return false;
    }
}

bool UIKit::focus_next_within(QWidget *scope, bool next)
{
    if (!scope || !scope->isVisible())
        return false;
    const QList<QWidget *> order = tab_stops_within(scope);
    // True although no focus moves: false is kept for a null or hidden scope.
    if (order.isEmpty())
        return true;
    const int at = int(order.indexOf(scope->window()->focusWidget()));
    int target = 0;
    // Focus outside the stops enters at the first one, or at the last when going back. Otherwise
    // going back adds size - 1, which avoids a negative remainder: of 3 stops, 0 goes to (0 + 2) %
    // 3 = 2.
    if (at < 0)
        target = next ? 0 : int(order.size()) - 1;
    else
        target = int((at + (next ? 1 : order.size() - 1)) % order.size());
    order.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QList<QWidget *> UIKit::tab_stops_within(QWidget *scope)
{
    QList<QWidget *> stops;
    // The focus chain is a ring, so the walk ends on returning to scope, which is itself never
    // listed.
    for (QWidget *widget = scope->nextInFocusChain(); widget && widget != scope; widget = widget->nextInFocusChain()) {
        if (scope->isAncestorOf(widget) && widget->isVisibleTo(scope) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            stops << widget;
    }
    return stops;
}

void UIKit::hand_focus_back(QWidget *from, QWidget *to)
{
    QWidget *focused = QApplication::focusWidget();
    // Focus that has already moved elsewhere is left alone.
    if (from && to && focused && (focused == from || from->isAncestorOf(focused)))
        to->setFocus(Qt::OtherFocusReason);
}
