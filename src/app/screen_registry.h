#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class AppServices;
class MainWindow;
class Navigator;
class QWidget;
class ToastSink;

// What a screen needs to build itself: the app-wide services, the navigator that shows it and
// the toasts of the window, which outlive it.
struct ScreenContext {
    AppServices &services;
    Navigator &navigator;
    MainWindow &window;
    ToastSink &toasts;
};

// The screens the app can switch to, keyed by their layout path. Screens build their widgets
// in code, so "loading a layout" is calling its factory; a path without an entry does not exist.
class ScreenRegistry {
public:
    using Factory = std::function<QWidget *(ScreenContext &)>;

    void add(const QString &path, Factory factory) { factories_.insert(path, std::move(factory)); }
    void remove(const QString &path) { factories_.remove(path); }
    bool contains(const QString &path) const { return factories_.contains(path); }
    // Every path with an entry, in sorted order.
    QStringList paths() const;
    // Null when the path has no entry or its factory could not build the screen.
    QWidget *create(const QString &path, ScreenContext &context) const;

private:
    QHash<QString, Factory> factories_;
};

// The layout paths of the full-screen screens.
namespace Screens {
inline const QString LOGIN = QStringLiteral("scenes/auth/login");
inline const QString MAIN = QStringLiteral("scenes/main/main");
inline const QString LOCK = QStringLiteral("scenes/lock/lock_screen");
inline const QString QR_SCANNER = QStringLiteral("scenes/qr/qr_scanner");
inline const QString QR_SHOW = QStringLiteral("scenes/qr/qr_show");
inline const QString AUTHORS = QStringLiteral("scenes/authors/authors_tab");
// Opened by the settings section over itself, never by the navigator.
inline const QString SECURITY = QStringLiteral("scenes/settings/security_screen");
} // namespace Screens
