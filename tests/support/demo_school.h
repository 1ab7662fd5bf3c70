#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class DemoChat;
class FakeNotifications;
class FakeSchoolServer;

// Demo data behind the fake server for trying the app by hand: one user per role, sign-in by
// password (the super-administrator also with a second factor), one-time code and QR payload,
// token renewal, the user reload, sign-out, the health endpoint, a notification inbox per user
// and direct chats between the users.
class DemoSchool : public QObject {
    Q_OBJECT
public:
    explicit DemoSchool(FakeSchoolServer &server, QObject *parent = nullptr);
    ~DemoSchool() override;

private:
    struct Account {
        QString password;
        QJsonObject user;
        QJsonObject permissions;
    };
    QJsonObject issue_tokens(const QString &login);
    QString login_of_bearer(const QByteArray &authorization) const;

    QHash<QString, Account> accounts_;
    QHash<QString, QString> access_tokens_;  // token -> login
    QHash<QString, QString> refresh_tokens_; // token -> login
    std::unique_ptr<FakeNotifications> notifications_;
    std::unique_ptr<DemoChat> chat_;
};
