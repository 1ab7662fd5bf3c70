#pragma once

#include "staff/staff_context.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The slot statuses that count as a lesson of the day.
inline const QStringList LESSON_STATUSES{QStringLiteral("booked"), QStringLiteral("completed"),
                                         QStringLiteral("cancel_requested"), QStringLiteral("missed")};

// The students section's state and requests: the list of the user's students (one page of
// 200), the day's summary (lessons today, students in all, chats with unread messages) and the
// staff actions on a student. List loads never overlap and a load asked for during one follows
// it once; a summary asked for during one runs once more after it, so an action's changes
// always reach it.
class StudentsTabModel : public QObject {
    Q_OBJECT
public:
    static constexpr int PAGE_LIMIT = 200;
    enum class Note { None, Loading, Guest, Failed, Empty };
    Q_ENUM(Note)

    StudentsTabModel(StaffContext context, std::function<QDate()> today, QObject *parent = nullptr);

    // Whether the signed-in user may block and delete students.
    bool manages_students() const;
    QCoro::Task<> refresh_all();
    QCoro::Task<> load_students();
    QCoro::Task<> refresh_summary();
    QCoro::Task<> set_active(QJsonObject record, bool active);
    QCoro::Task<> remove(QJsonObject record, bool hard);
    QCoro::Task<> fetch_credentials(QJsonObject record);
    void shut() { shut_ = true; }

    bool loading() const { return loading_; }
    bool summary_loading() const { return summary_loading_; }
    const QList<QJsonObject> &students() const { return students_; }
    int total() const { return total_; }
    Note note() const { return note_; }
    QString status() const { return status_; }
    bool status_error() const { return status_error_; }
    bool status_busy() const { return status_busy_; }
    QString summary_line() const;
    std::optional<int> lessons_today() const { return lessons_; }
    std::optional<int> student_total() const { return students_total_; }
    std::optional<int> unread_chats() const { return unread_; }

signals:
    void changed();
    void list_changed();
    void toast(const QString &text, bool error);
    void credentials_ready(const QJsonObject &credentials);

private:
    void _set_status(const QString &text, bool error, bool busy);
    void _show_guest();
    QString _manage_error(const ApiOutcome &outcome, const QString &refusal) const;
    // Sends one change of a student's access behind the status line, then reloads.
    QCoro::Task<> _act(ApiCall call, QString wait_text, QString refusal, QString done);

    StaffContext context_;
    std::function<QDate()> today_;
    bool shut_ = false;
    bool loading_ = false;
    bool pending_reload_ = false;
    bool summary_loading_ = false;
    bool summary_again_ = false;
    QList<QJsonObject> students_;
    int total_ = 0;
    Note note_ = Note::None;
    QString status_;
    bool status_error_ = false;
    bool status_busy_ = false;
    std::optional<int> lessons_;
    std::optional<int> students_total_;
    std::optional<int> unread_;
};
