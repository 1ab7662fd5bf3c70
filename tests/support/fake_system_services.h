#pragma once

#include "platform/system_services.h"

// Answers what the test sets.
class FakeSystemServices final : public SystemServices {
    Q_OBJECT
public:
    using SystemServices::SystemServices;

    QString platform_name() const override { return android_ ? QStringLiteral("Android") : QStringLiteral("Linux"); }
    QString os_name() const override { return android_ ? QStringLiteral("Android 14") : QStringLiteral("Debian GNU/Linux 12"); }

    void set_android(bool android) { android_ = android; }

    QString device_id() const override { return device_id_; }
    QStringList granted_permissions() const override { return granted_; }
    void request_runtime_permissions() override { ++permission_requests; }
    void set_granted(const QStringList &granted) { granted_ = granted; }

    int permission_requests = 0;

private:
    bool android_ = false;
    QString device_id_ = QStringLiteral("device-test-1");
    QStringList granted_;
};
