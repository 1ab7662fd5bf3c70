#pragma once

#include "main/shell_links.h"

#include <QPointer>

class Session;

// The shell's view of the app's Session: every question and signal passed through as it is.
class SessionShellLink : public ShellSession {
    Q_OBJECT
public:
    explicit SessionShellLink(Session &session, QObject *parent = nullptr);

    bool is_logged_in() const override;
    QString role() const override;
    bool can_chat() const override;
    QStringList tab_keys() const override;
    QJsonObject user() const override;
    QJsonObject take_redirect(bool explicit_only = true) override;
    void set_redirect(const QJsonObject &redirect, bool explicit_redirect = true) override;
    QCoro::Task<> logout() override;

private:
    QPointer<Session> session_;
};
