#include "ui/focus_keeper.h"

#include "ui/ui_kit.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent)
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &FocusKeeper::focus_changed);
}

QWidget *FocusKeeper::screen_of(QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up->property(UIKit::THEME_PROPERTY).isValid())
            return up;
        if (up->isWindow())
            return up;
    }
    return nullptr;
}

void FocusKeeper::focus_changed(QWidget *old, QWidget *now)
{
    if (!old || now)
        return;
    // Whether `old` is being freed shows only once its destruction is over: look again after
    // it. The screen is found now, while the parents are still linked.
    const QPointer<QWidget> was(old);
    const QPointer<QWidget> screen(screen_of(old));
    QTimer::singleShot(0, this, [was, screen] {
        if (was || !screen || !screen->isVisible() || !screen->isEnabled())
            return;
        if (QApplication::focusWidget() || !screen->window()->isActiveWindow())
            return;
        screen->setFocus(Qt::OtherFocusReason);
    });
}
