/*
 * Records toasts and answers notification rules from public fields that a test sets directly.
 * ScriptedRules first resolves a kind to a category, then checks that category against the
 * switched-off set; toasts must also pass the quiet hours check.
 */
#pragma once

#include "services/notifier_links.h"
#include "services/toast_sink.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

// Keeps every toast that would have been shown, in order.
class RecordingToasts final : public ToastSink {
public:
    struct Toast {
        ToastKind kind;
        QString text;
    };
    QList<Toast> shown;
    void show(ToastKind kind, const QString &text) override { shown.append({kind, text}); }
    QStringList texts() const
    {
        QStringList list;
        for (const Toast &toast : shown)
            list << toast.text;
        return list;
    }
};

// Notification categories and quiet hours as the settings file would answer them: a small kind
// table, switches that are on unless turned off, and quiet hours the test switches.
class ScriptedRules final : public NotificationRules {
public:
    inline static const QStringList CATEGORIES{QStringLiteral("chat"), QStringLiteral("slots"), QStringLiteral("news")};
    inline static const QHash<QString, QString> KINDS{{QStringLiteral("chat_message"), QStringLiteral("chat")},
                                                      {QStringLiteral("slot_booked"), QStringLiteral("slots")},
                                                      {QStringLiteral("announcement"), QStringLiteral("news")}};

    bool any_notifications_enabled() const override
    {
        // False only when all three categories are in off; quiet hours play no part.
        for (const QString &category : CATEGORIES) {
            if (!off.contains(category))
                return true;
        }
        return false;
    }
    bool notification_allowed(const QString &kind, const QString &kind_type) const override
    {
        const QString category = category_of(kind, kind_type);
        // A kind without a category has no switch, so it is allowed.
        return category.isEmpty() || !off.contains(category);
    }
    bool toast_allowed(const QString &kind, const QString &kind_type) const override
    {
        // Quiet hours hold back the toast only; notification_allowed() still answers true for the
        // same kind.
        return notification_allowed(kind, kind_type) && !quiet;
    }
    bool quiet_hours_active() const override { return quiet; }

    static QString category_of(const QString &kind, const QString &kind_type)
    {
        // The kind wins over the kind_type, and case is ignored: "Slot_Booked" gives "slots"
        // whatever the type, while an unknown kind with type "chat_message" gives "chat". Both
        // empty count as "news"; otherwise an unknown pair gives an empty category.
        if (KINDS.contains(kind.toLower()))
            return KINDS.value(kind.toLower());
        if (KINDS.contains(kind_type.toLower()))
            return KINDS.value(kind_type.toLower());
        return kind.isEmpty() && kind_type.isEmpty() ? QStringLiteral("news") : QString();
    }

    // Holds category names, not kinds: "chat" silences chat_message, while "chat_message" here
    // would change nothing.
    QSet<QString> off;
    bool quiet = false;
};
