/*
 * Answers the shell from a Session that it does not own. The QPointer turns null once the Session
 * is destroyed; from then on the questions give false or empty values, set_redirect does nothing
 * and logout finishes at once.
 */
#include "main/session_shell_link.h"

#include "services/session.h"

SessionShellLink::SessionShellLink(Session &session, QObject *parent) : ShellSession(parent), session_(&session)
{
    // Signal to signal, so the shell listens to this link alone; Qt drops the connections when
    // either end is destroyed.
    connect(&session, &Session::login_changed, this, &ShellSession::login_changed);
    connect(&session, &Session::permissions_changed, this, &ShellSession::permissions_changed);
    connect(&session, &Session::logged_out, this, &ShellSession::logged_out);
}

bool SessionShellLink::is_logged_in() const
{
    return session_ && session_->is_logged_in();
}

QString SessionShellLink::role() const
{
    return session_ ? session_->role() : QString();
}

bool SessionShellLink::can_chat() const
{
    return session_ && session_->can_chat();
}

QStringList SessionShellLink::tab_keys() const
{
    return session_ ? session_->tab_keys() : QStringList();
}

QJsonObject SessionShellLink::user() const
{
    return session_ ? session_->user() : QJsonObject();
}

QJsonObject SessionShellLink::take_redirect(bool explicit_only)
{
    return session_ ? session_->take_redirect(explicit_only) : QJsonObject();
}

void SessionShellLink::set_redirect(const QJsonObject &redirect, bool explicit_redirect)
{
    if (session_)
        session_->set_redirect(redirect, explicit_redirect);
}

QCoro::Task<> SessionShellLink::logout()
{
    // The pointer is copied into the coroutine's own frame, and nothing after the await reads a
    // member of this link.
    QPointer<Session> session = session_;
    if (session)
        co_await session->logout();
}
