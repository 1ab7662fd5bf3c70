#pragma once

#include "app/screen_registry.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class AppServices;
class MainWindow;

// Swaps the full-screen screens inside the main window: one screen at a time, the one before
// freed once the next is in place.
class Navigator : public QObject {
    Q_OBJECT
public:
    // The platform codes a failed switch reports ("код %d").
    static constexpr int OK = 0;
    static constexpr int ERR_CANT_OPEN = 19; // no screen under that path
    static constexpr int ERR_CANT_CREATE = 20; // its factory built nothing

    Navigator(AppServices &services, MainWindow &window, ScreenRegistry registry, QObject *parent = nullptr);

    ScreenRegistry &registry() { return registry_; }
    bool has_screen(const QString &path) const { return registry_.contains(path); }

    // Replaces the current screen by the one under path. Returns OK or an error code; on an
    // error the current screen stays.
    int change_screen(const QString &path);
    // Shows a screen built elsewhere (the splash, which is never opened by path).
    void show_screen(QWidget *screen, const QString &path = QString());

    QWidget *current_screen() const { return current_; }
    QString current_path() const { return current_path_; }

signals:
    void screen_changed(const QString &path, QWidget *screen);

private:
    AppServices &services_;
    MainWindow &window_;
    ScreenRegistry registry_;
    QPointer<QWidget> current_;
    QString current_path_;
};
