#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// What the server's two-factor and login journal replies hold, read leniently: a body of the
// wrong shape reads as an empty object, so every field takes its default.

// GET /auth/2fa/status, and the enable call's reply.
struct TwoFactorStatus {
    bool enabled = false;
    int recovery_left = 0;

    // `enabled_default` and `left_default` stand in for missing keys (the enable reply
    // defaults to on, with the codes received at setup).
    static TwoFactorStatus from_json(const QJsonValue &body, bool enabled_default = false, int left_default = 0);
};

// POST /auth/2fa/setup. Secret material: shown and copied on request, never stored or logged.
struct TwoFactorSetup {
    QString secret;
    QString otpauth_url;
    QStringList recovery_codes;

    static TwoFactorSetup from_json(const QJsonValue &body);
};

// One element of the journal's `items`.
struct LoginAuditEntry {
    QString created_at;
    QString result;
    QString action; // as it came, not trimmed
    QString login;
    QString ip;
    QString user_agent;

    static LoginAuditEntry from_json(const QJsonValue &item);
};

// GET /audit/logins.
struct LoginJournalPage {
    QList<LoginAuditEntry> items;
    int total = 0;
    int limit = 1;
    int offset = 0;

    // `asked_limit` and `asked_offset` stand in for missing keys.
    static LoginJournalPage from_json(const QJsonValue &body, int asked_limit, int asked_offset);
};
