#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

class FakeSchoolServer;

// Demo data behind the fake server for trying the app by hand: one user per role, sign-in by
// password (the super-administrator also with a second factor), one-time code and QR payload,
// token renewal, the user reload, sign-out and the health endpoint.
class DemoSchool : public QObject {
    Q_OBJECT
public:
    explicit DemoSchool(FakeSchoolServer &server, QObject *parent = nullptr);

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
};
