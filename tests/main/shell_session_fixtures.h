/*
 * Answers the shell's questions about the session, the banner and the chat link from public fields
 * that a test sets, and notes its calls in counters and lists that the test reads back. sign_in
 * fills the session's fields together, while logout clears just the signed-in flag, so the role,
 * the keys and the chat right stay as they were. Nothing here emits permissions_changed: a test
 * that alters keys under a running shell emits it itself.
 */
#pragma once

// Stand-ins for the shell's neighbours that need no widgets: a scripted session, the
// advertising banner's link and a recording chat link.

#include "main/shell_links.h"
#include "recording_toasts.h"
#include "services/session_links.h"

#include <QCoroSignal>
#include <QJsonObject>

class FakeShellSession : public ShellSession {
    Q_OBJECT
public:
    bool logged_in = false;
    QString user_role;
    bool chat = false;
    QStringList keys;
    QJsonObject profile;
    QJsonObject redirect;
    bool redirect_explicit = false;
    int logouts = 0;
    // When set, logout waits for release() before it resolves.
    bool hold_logout = false;

    bool is_logged_in() const override { return logged_in; }
    QString role() const override { return user_role; }
    bool can_chat() const override { return chat; }
    QStringList tab_keys() const override { return logged_in ? keys : QStringList{QStringLiteral("tickets")}; }
    QJsonObject user() const override { return profile; }
    QJsonObject take_redirect(bool explicit_only) override
    {
        // Copied before the fields are cleared. An implicit redirect is used up even when it is
        // refused: with {"tab": "students"} and redirect_explicit false, take_redirect(true)
        // returns {} and a later take_redirect(false) returns {} as well.
        const QJsonObject taken = redirect;
        const bool was_explicit = redirect_explicit;
        redirect = {};
        redirect_explicit = false;
        return explicit_only && !was_explicit ? QJsonObject() : taken;
    }
    void set_redirect(const QJsonObject &value, bool explicit_redirect) override
    {
        redirect = value;
        redirect_explicit = explicit_redirect;
    }
    QCoro::Task<> logout() override
    {
        ++logouts;
        logged_in = false;
        // Directly connected handlers run here, before logout has resolved, and already see
        // is_logged_in() false.
        emit logged_out();
        if (hold_logout)
            co_await qCoro(this, &FakeShellSession::released);
    }

    void sign_in(const QString &role, const QStringList &permitted, bool can_chat_too)
    {
        logged_in = true;
        user_role = role;
        keys = permitted;
        chat = can_chat_too;
        profile = {{QStringLiteral("role"), role}, {QStringLiteral("fullName"), QStringLiteral("Анна Петрова")}};
    }

signals:
    void released();
};

// The advertising banner's link, recording what the shell asks of it.
class FakeBanner : public ShellBanner {
public:
    QStringList calls;
    bool visible = false;
    double reserve = 120.0;
    void init_sdk() override { calls << QStringLiteral("init"); }
    void show_banner() override { calls << QStringLiteral("show"); }
    void hide_banner() override { calls << QStringLiteral("hide"); }
    bool is_banner_visible() const override { return visible; }
    double banner_reserve() const override { return reserve; }
};

class RecordingChatLink : public ChatLink {
public:
    int connects = 0;
    int disconnects = 0;
    void connect_ws() override { ++connects; }
    void disconnect_ws() override { ++disconnects; }
};
