#pragma once

#include <QString>

// What the push and inbox service needs of its neighbours, each behind a small interface so
// that the service builds and is tested without them; the composition root wires the real ones.

// The notification categories and quiet hours of the settings file: SettingsStore answers.
class NotificationRules {
public:
    virtual ~NotificationRules() = default;
    // At least one category is switched on.
    virtual bool any_notifications_enabled() const = 0;
    // Whether a notification of that kind counts: its category is on, or it belongs to none.
    virtual bool notification_allowed(const QString &kind, const QString &kind_type) const = 0;
    // notification_allowed and quiet hours not active now.
    virtual bool toast_allowed(const QString &kind, const QString &kind_type) const = 0;
    virtual bool quiet_hours_active() const = 0;
};
