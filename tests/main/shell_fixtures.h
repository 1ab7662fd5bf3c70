#pragma once

// Stand-ins for the shell's neighbours: a scripted session, a recording chat link,
// and stub sections that each declare a different subset of the shell signals.

#include "main/shell_links.h"
#include "recording_toasts.h"
#include "services/session_links.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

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

// A section page that counts how often it was shown.
class StubSection : public QWidget {
    Q_OBJECT
public:
    int shown = 0;
    Q_INVOKABLE void on_section_shown() { ++shown; }
};

// Journal, slots and users.
class LoginOnlyStub : public StubSection {
    Q_OBJECT
signals:
    void open_login_requested();
};

// Home: open_tab_requested, chat_requested, open_login_requested; on_section_shown.
class HomeStub : public StubSection {
    Q_OBJECT
signals:
    void open_tab_requested(const QString &key);
    void chat_requested(const QString &peer_id);
    void open_login_requested();
};

// Instructor and theory.
class ContentStub : public QWidget {
    Q_OBJECT
signals:
    void chat_requested(const QString &peer_id);
    void open_login_requested();
};

// Tickets: open_login_requested; open_ticket.
class TicketsStub : public QWidget {
    Q_OBJECT
public:
    QStringList opened;
    Q_INVOKABLE void open_ticket(const QString &id, const QString &title = QString())
    {
        Q_UNUSED(title);
        opened << id;
    }
signals:
    void open_login_requested();
};

class HelpStub : public QWidget {
    Q_OBJECT
signals:
    void open_tickets_requested();
    void open_login_requested();
};

class StudentsStub : public StubSection {
    Q_OBJECT
signals:
    void slots_requested();
    void open_login_requested();
};

class ChatTabStub : public QWidget {
    Q_OBJECT
signals:
    void chat_open_requested(const QString &chat_id);
    void open_login_requested();
};

class SettingsStub : public QWidget {
    Q_OBJECT
signals:
    void open_tab_requested(const QString &key);
    void logout_requested();
    void pin_changed(bool enabled);
    void appearance_changed(const QString &mode);
    void onboarding_requested();
    void help_requested();
    void maintenance_changed(bool enabled);
};

// A section that declares a shell signal with an argument of another type: not connected.
class OddStub : public QWidget {
    Q_OBJECT
signals:
    void open_tab_requested(int index);
    void pin_changed();
};

// The chat window: records which way in the shell took.
class ChatWindowStub : public QWidget {
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE void open_list() { calls << QStringLiteral("list"); }
    Q_INVOKABLE void open_with_peer(const QJsonObject &peer)
    {
        calls << QStringLiteral("peer:") + QString::fromUtf8(QJsonDocument(peer).toJson(QJsonDocument::Compact));
    }
    Q_INVOKABLE void open_chat(const QString &chat_id) { calls << QStringLiteral("chat:") + chat_id; }
signals:
    void closed();
    void open_login_requested();
};

// A chat window that knows only its list.
class ListOnlyChatWindow : public QWidget {
    Q_OBJECT
public:
    int lists = 0;
    Q_INVOKABLE void open_list() { ++lists; }
};

class OnboardingStub : public QWidget {
    Q_OBJECT
signals:
    void finished();
};
