#pragma once

#include "staff/staff_context.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

// The users manager's state and requests: one page of the accounts of a mode, searched; block
// and unblock; fresh credentials. Only the newest load fills the list: a mode switch or a
// search retires the one on its way, and a load asked for while one runs follows it once.
class UsersManageModel : public QObject {
    Q_OBJECT
public:
    static constexpr int PAGE_LIMIT = 50;
    // What the list area shows instead of rows.
    enum class Note { None, Loading, Guest, Forbidden, Failed, Empty };
    Q_ENUM(Note)

    explicit UsersManageModel(StaffContext context, QObject *parent = nullptr);

    // The modes the signed-in user may manage, in order.
    QStringList allowed_modes() const;
    bool allowed(const QString &mode) const;
    QString normalize(const QString &mode) const;

    // From the opener: the mode applies, and once started the list loads again.
    void setup(const QString &mode);
    // The manager is on screen: the first load (or the sign-in note).
    void start();
    void press_mode(const QString &mode);
    // "Найти": the text is read when the load starts.
    void search(const QString &text);
    QCoro::Task<> load();
    QCoro::Task<> set_active(QJsonObject record, bool active);
    QCoro::Task<> fetch_credentials(QJsonObject record);
    void shut() { shut_ = true; }

    QString mode() const { return mode_; }
    bool loading() const { return loading_; }
    const QList<QJsonObject> &entries() const { return entries_; }
    Note note() const { return note_; }
    QString status() const { return status_; }
    bool status_error() const { return status_error_; }
    bool status_busy() const { return status_busy_; }
    bool can_refresh() const { return !loading_; }
    QString search_text() const { return search_; }
    QString create_text() const;

signals:
    void changed();
    // The rows or the note changed.
    void list_changed();
    void toast(const QString &text, bool error);
    void credentials_ready(const QJsonObject &credentials);

private:
    void _invalidate();
    void _set_status(const QString &text, bool error, bool busy);

    StaffContext context_;
    QString mode_;
    QString search_;
    bool started_ = false;
    bool shut_ = false;
    bool loading_ = false;
    bool pending_ = false;
    quint64 generation_ = 0;
    QList<QJsonObject> entries_;
    Note note_ = Note::None;
    QString status_;
    bool status_error_ = false;
    bool status_busy_ = false;
};
