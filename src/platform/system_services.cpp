#include "platform/system_services.h"

#include "platform/system_safe_area.h"

#include <QDesktopServices>
#include <QClipboard>
#include <QGuiApplication>
#include <QSysInfo>
#include <QWindow>

QString NativeSystemServices::platform_name() const
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("Android");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}

std::optional<SystemServices::SafeArea> NativeSystemServices::safe_area() const
{
    return SystemSafeArea::read();
}

bool NativeSystemServices::open_url(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

namespace {
// The app's one main window: the first visible top-level window.
QWindow *app_window()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !window->transientParent())
            return window;
    }
    return nullptr;
}
} // namespace

bool NativeSystemServices::has_window() const
{
    return app_window() != nullptr;
}

// Qt's full screen is the exclusive one (on Android it hides the bars); a maximized window is
// the ordinary full screen that keeps them.
SystemServices::WindowMode NativeSystemServices::window_mode() const
{
    const QWindow *window = app_window();
    if (!window)
        return WindowMode::Windowed;
    switch (window->visibility()) {
    case QWindow::FullScreen:
        return WindowMode::ExclusiveFullScreen;
    case QWindow::Maximized:
        return WindowMode::FullScreen;
    default:
        return WindowMode::Windowed;
    }
}

void NativeSystemServices::set_window_mode(WindowMode mode)
{
    QWindow *window = app_window();
    if (!window)
        return;
    switch (mode) {
    case WindowMode::ExclusiveFullScreen:
        window->showFullScreen();
        break;
    case WindowMode::FullScreen:
        window->showMaximized();
        break;
    case WindowMode::Windowed:
        window->showNormal();
        break;
    }
}

QString NativeSystemServices::os_name() const
{
    return QSysInfo::prettyProductName();
}

#if defined(Q_OS_ANDROID)
#include <QCoreApplication>
#include <QJniEnvironment>
#include <QJniObject>

#include <memory>
#include <QtCore/qcoreapplication_platform.h>

namespace {
QJniObject android_vibrator()
{
    QJniObject context = QNativeInterface::QAndroidApplication::context();
    if (!context.isValid())
        return {};
    const QJniObject service = QJniObject::fromString(QStringLiteral("vibrator"));
    return context.callObjectMethod("getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;",
                                    service.object<jstring>());
}
} // namespace

bool NativeSystemServices::can_vibrate() const
{
    const QJniObject vibrator = android_vibrator();
    return vibrator.isValid() && vibrator.callMethod<jboolean>("hasVibrator");
}

void NativeSystemServices::vibrate(int ms)
{
    QJniObject vibrator = android_vibrator();
    if (vibrator.isValid())
        vibrator.callMethod<void>("vibrate", "(J)V", jlong(qMax(1, ms)));
}

std::optional<bool> NativeSystemServices::dark_mode() const
{
    // Configuration.uiMode: the night bits (UI_MODE_NIGHT_MASK 0x30) are UI_MODE_NIGHT_YES (0x20).
    const QJniObject context = QNativeInterface::QAndroidApplication::context();
    if (!context.isValid())
        return std::nullopt;
    const QJniObject resources = context.callObjectMethod("getResources", "()Landroid/content/res/Resources;");
    if (!resources.isValid())
        return std::nullopt;
    const QJniObject config = resources.callObjectMethod("getConfiguration", "()Landroid/content/res/Configuration;");
    if (!config.isValid())
        return std::nullopt;
    const jint mode = config.getField<jint>("uiMode");
    if ((mode & 0x30) == 0)
        return std::nullopt; // UI_MODE_NIGHT_UNDEFINED
    return (mode & 0x30) == 0x20;
}

namespace {
const char kCameraPermission[] = "android.permission.CAMERA";
} // namespace

QString NativeSystemServices::downloads_dir() const
{
    // The shared folder every file manager shows; the app's own Downloads location is private.
    return QStringLiteral("/storage/emulated/0/Download");
}

bool NativeSystemServices::has_camera_permission() const
{
    const QJniObject context = QNativeInterface::QAndroidApplication::context();
    if (!context.isValid())
        return false;
    const QJniObject name = QJniObject::fromString(QString::fromLatin1(kCameraPermission));
    // PackageManager.PERMISSION_GRANTED is 0.
    return context.callMethod<jint>("checkSelfPermission", "(Ljava/lang/String;)I", name.object<jstring>()) == 0;
}

void NativeSystemServices::request_camera_permission()
{
    const QJniObject context = QNativeInterface::QAndroidApplication::context();
    if (!context.isValid()) {
        emit camera_permission_answered(false);
        return;
    }
    QJniEnvironment env;
    jobjectArray names = env->NewObjectArray(1, env->FindClass("java/lang/String"), nullptr);
    const QJniObject name = QJniObject::fromString(QString::fromLatin1(kCameraPermission));
    env->SetObjectArrayElement(names, 0, name.object<jstring>());
    // The system dialog pauses the activity; the answer is read when it becomes active again.
    auto *app = qGuiApp;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(app, &QGuiApplication::applicationStateChanged, this, [this, connection](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            disconnect(*connection);
            emit camera_permission_answered(has_camera_permission());
        });
    context.callMethod<void>("requestPermissions", "([Ljava/lang/String;I)V", names, jint(7301));
    env->DeleteLocalRef(names);
}
#else
// Desktops have no handheld vibrator; the kit still counts the pulses it was asked for.
bool NativeSystemServices::can_vibrate() const
{
    return false;
}

void NativeSystemServices::vibrate(int ms)
{
    Q_UNUSED(ms);
}

// Qt 6.4 offers no dark-mode query on the desktops; the kit then uses its dark palette.
std::optional<bool> NativeSystemServices::dark_mode() const
{
    return std::nullopt;
}
#endif

void NativeSystemServices::set_clipboard_text(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString NativeSystemServices::clipboard_text() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString SystemServices::device_id() const
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

bool SystemServices::pick_file(const QString &title, const QStringList &patterns, const QString &label)
{
    if (!file_picker_)
        return false;
    return file_picker_(title, patterns, label, [this](const QString &path) { emit file_picked(path); });
}
