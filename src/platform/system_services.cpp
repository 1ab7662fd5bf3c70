#include "platform/system_services.h"

#include <QDesktopServices>
#include <QSysInfo>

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

bool NativeSystemServices::open_url(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

QString NativeSystemServices::os_name() const
{
    return QSysInfo::prettyProductName();
}

#if defined(Q_OS_ANDROID)
#include <QCoreApplication>
#include <QJniObject>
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

QString SystemServices::device_id() const
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}
