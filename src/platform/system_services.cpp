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

QString SystemServices::device_id() const
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}
