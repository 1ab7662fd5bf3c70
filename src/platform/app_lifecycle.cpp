/*
 * Reduces the platform's application states to one backgrounded() per trip away and one resumed()
 * at its end.
 */
#include "platform/app_lifecycle.h"

#include <QGuiApplication>

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent) {}

void AppLifecycle::watch_application()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Recorded without a signal: listeners hear of changes only, not of the state found here.
    state_ = QGuiApplication::applicationState();
    connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::notify_state, Qt::UniqueConnection);
}

void AppLifecycle::notify_state(Qt::ApplicationState state)
{
    if (state == state_)
        return;
    // Stored before emitting, so a listener that asks state() gets the new value.
    state_ = state;
    emit state_changed(state);
    switch (state) {
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        // Hidden followed by Suspended is one trip, so only the first of them emits.
        if (!in_background_) {
            in_background_ = true;
            emit backgrounded();
        }
        break;
    case Qt::ApplicationActive:
        // Android passes through "inactive" on its way back, so the background is
        // remembered until the app is active again.
        if (in_background_) {
            in_background_ = false;
            emit resumed();
        }
        break;
    case Qt::ApplicationInactive:
        break;
    }
}
