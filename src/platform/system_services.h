#pragma once

#include <QObject>
#include <QString>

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
};

class NativeSystemServices final : public SystemServices {
    Q_OBJECT
public:
    using SystemServices::SystemServices;

    QString platform_name() const override;
    QString os_name() const override;
};
