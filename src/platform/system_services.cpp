#include "platform/system_services.h"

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

QString NativeSystemServices::os_name() const
{
    return QSysInfo::prettyProductName();
}

#if defined(Q_OS_ANDROID)
#include <QJniObject>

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
#endif

QString SystemServices::device_id() const
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}
