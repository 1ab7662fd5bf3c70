#pragma once

// Stand-ins for the shell's neighbours: those of shell_session_fixtures.h, and stub sections
// that each declare a different subset of the shell signals.

#include "shell_session_fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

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
