#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// What the app asks of the operating system. The desktop build answers from Qt; Android adds
// its own answers; tests use a recording fake.
class SystemServices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "Android", "Linux", "Windows", "macOS", …: the platform's own name.
    virtual QString platform_name() const = 0;
    // Readable name and version of the operating system.
    virtual QString os_name() const = 0;
    virtual bool is_android() const { return platform_name() == QLatin1String("Android"); }

    // The platform's identifier of this device, sent with the push registration; empty when
    // the platform gives none.
    virtual QString device_id() const;
    // Runtime permissions the app holds ("android.permission.POST_NOTIFICATIONS", …). Only
    // Android has such permissions; elsewhere everything is held and the list is empty.
    virtual QStringList granted_permissions() const { return {}; }
    // Asks for every runtime permission the app declares. The answer is not reported: the
    // next look at granted_permissions tells.
    virtual void request_runtime_permissions() {}
};

class NativeSystemServices final : public SystemServices {
    Q_OBJECT
public:
    using SystemServices::SystemServices;

    QString platform_name() const override;
    QString os_name() const override;
};
