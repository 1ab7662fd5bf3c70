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

private:
    bool android_ = false;
};
