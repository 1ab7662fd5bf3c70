#pragma once

#include "services/notifier_links.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// Keeps the text of every toast that would have been shown.
class RecordingToasts final : public ToastLink {
public:
    void info(const QString &text) override { shown << text; }
    QStringList shown;
};

// Notification categories and quiet hours as the settings file would answer them: a small kind
// table, switches that are on unless turned off, and quiet hours the test switches.
class ScriptedRules final : public NotificationRules {
public:
    inline static const QStringList CATEGORIES{QStringLiteral("chat"), QStringLiteral("slots"),
                                               QStringLiteral("news")};
    inline static const QHash<QString, QString> KINDS{{QStringLiteral("chat_message"), QStringLiteral("chat")},
                                                      {QStringLiteral("slot_booked"), QStringLiteral("slots")},
                                                      {QStringLiteral("announcement"), QStringLiteral("news")}};

    bool any_notifications_enabled() const override
    {
        for (const QString &category : CATEGORIES) {
            if (!off.contains(category))
                return true;
        }
        return false;
    }
    bool notification_allowed(const QString &kind, const QString &kind_type) const override
    {
        const QString category = category_of(kind, kind_type);
        return category.isEmpty() || !off.contains(category);
    }
    bool toast_allowed(const QString &kind, const QString &kind_type) const override
    {
        return notification_allowed(kind, kind_type) && !quiet;
    }
    bool quiet_hours_active() const override { return quiet; }

    static QString category_of(const QString &kind, const QString &kind_type)
    {
        if (KINDS.contains(kind.toLower()))
            return KINDS.value(kind.toLower());
        if (KINDS.contains(kind_type.toLower()))
            return KINDS.value(kind_type.toLower());
        return kind.isEmpty() && kind_type.isEmpty() ? QStringLiteral("news") : QString();
    }

    QSet<QString> off;
    bool quiet = false;
};
