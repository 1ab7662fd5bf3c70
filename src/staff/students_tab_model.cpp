#include "staff/students_tab_model.h"

#include "chat/chat_unread.h"
#include "staff/staff_records.h"

#include <QJsonArray>
#include <QPointer>

using namespace StaffRecords;

namespace {

const QString kGuestHint = QStringLiteral("Список учеников доступен после входа в аккаунт");

QString shown(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

} // namespace

StudentsTabModel::StudentsTabModel(StaffContext context, std::function<QDate()> today, QObject *parent)
    : QObject(parent), context_(std::move(context)), today_(std::move(today))
{
}

bool StudentsTabModel::manages_students() const
{
    const QString role = context_.current_role();
    return context_.is_logged_in() &&
        (role == QLatin1String("teacher") || role == QLatin1String("admin") || role == QLatin1String("superadmin"));
}

QString StudentsTabModel::summary_line() const
{
    if (!context_.is_logged_in())
        return kGuestHint;
    return QStringLiteral("Сегодня занятий: %1 · Учеников: %2 · Непрочитанных чатов: %3")
        .arg(shown(lessons_), shown(students_total_), shown(unread_));
}

void StudentsTabModel::_set_status(const QString &text, bool error, bool busy)
{
    status_ = text;
    status_error_ = error;
    status_busy_ = busy;
    emit changed();
}

void StudentsTabModel::_show_guest()
{
    students_.clear();
    note_ = Note::Guest;
    _set_status(QString(), false, false);
    emit list_changed();
}

QCoro::Task<> StudentsTabModel::refresh_all()
{
    if (!context_.is_logged_in()) {
        _show_guest();
        co_return;
    }
    // Side by side: the list request leaves first.
    QCoro::Task<> list = load_students();
    QCoro::Task<> summary = refresh_summary();
    QPointer<StudentsTabModel> self(this);
    co_await list;
    if (!self)
        co_return;
    co_await summary;
}

QCoro::Task<> StudentsTabModel::load_students()
{
    if (shut_)
        co_return;
    if (loading_) {
        pending_reload_ = true;
        co_return;
    }
    if (!context_.is_logged_in()) {
        _show_guest();
        co_return;
    }
    QPointer<StudentsTabModel> self(this);
    for (;;) {
        loading_ = true;
        // A reload keeps the rows on show until its reply comes: the list neither blinks nor
        // loses its place after an action.
        if (students_.isEmpty())
            note_ = Note::Loading;
        _set_status(QStringLiteral("Загрузка…"), false, true);
        emit list_changed();
        const ApiCall call = list_call(STUDENTS, PAGE_LIMIT, 0, QString());
        const ApiOutcome outcome = co_await context_.route.send(call);
        if (!self || shut_)
            co_return;
        loading_ = false;
        if (!outcome.ok) {
            students_.clear();
            note_ = Note::Failed;
            _set_status(staff_error_text(outcome), true, false);
            emit list_changed();
        } else {
            students_ = students_of(outcome.data);
            total_ = outcome.data.isObject() ? total_of(outcome.data, int(students_.size())) : 0;
            if (total_ >= 0)
                students_total_ = total_;
            note_ = students_.isEmpty() ? Note::Empty : Note::None;
            _set_status(students_.isEmpty() ? QString() : QStringLiteral("Всего учеников: %1").arg(total_), false,
                        false);
            emit list_changed();
        }
        if (!pending_reload_)
            co_return;
        pending_reload_ = false;
    }
}

QCoro::Task<> StudentsTabModel::refresh_summary()
{
    if (shut_ || !context_.is_logged_in())
        co_return;
    if (summary_loading_) {
        // Asked after an action: what the running one read may already be out of date.
        summary_again_ = true;
        co_return;
    }
    QPointer<StudentsTabModel> self(this);
    summary_loading_ = true;
    do {
        summary_again_ = false;
        const QString day = (today_ ? today_() : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd"));
        const ApiCall slots_call =
            ApiCall::get(QStringLiteral("/slots"), {{QStringLiteral("from"), day}, {QStringLiteral("to"), day}});
        const ApiOutcome day_slots = co_await context_.route.send(slots_call);
        if (!self || shut_)
            co_return;
        if (day_slots.ok && day_slots.data.isObject()) {
            const QJsonValue list = day_slots.data.toObject().value(QLatin1String("slots"));
            if (list.isUndefined()) {
                lessons_ = 0;
            } else if (list.isArray()) {
                int count = 0;
                for (const QJsonValue &slot : list.toArray()) {
                    const QString status =
                        slot.toObject().value(QLatin1String("status")).toString().trimmed().toLower();
                    if (slot.isObject() && LESSON_STATUSES.contains(status))
                        ++count;
                }
                lessons_ = count;
            }
        }
        const ApiCall count_call = list_call(STUDENTS, 1, 0, QString());
        const ApiOutcome count = co_await context_.route.send(count_call);
        if (!self || shut_)
            co_return;
        if (count.ok && count.data.isObject()) {
            const QJsonValue total = count.data.toObject().value(QLatin1String("total"));
            if (total.isDouble() && total.toDouble() >= 0 && total.toDouble() < 1e9)
                students_total_ = int(total.toDouble());
        }
        const ApiCall chats_call = ApiCall::get(QStringLiteral("/chats"));
        const ApiOutcome chats = co_await context_.route.send(chats_call);
        if (!self || shut_)
            co_return;
        if (chats.ok)
            unread_ = ChatUnread::unread_chat_count(ChatUnread::chats_of(chats.data));
        emit changed();
    } while (summary_again_);
    summary_loading_ = false;
    emit changed();
}

QString StudentsTabModel::_manage_error(const ApiOutcome &outcome, const QString &refusal) const
{
    const QString code = outcome.error.code;
    if (code == QLatin1String("FORBIDDEN") || code == QLatin1String("NOT_FOUND"))
        return refusal;
    return staff_error_text(outcome);
}

QCoro::Task<> StudentsTabModel::set_active(QJsonObject record, bool active)
{
    return _act(set_active_call(text(record, QStringLiteral("id")), active), QStringLiteral("Сохраняем…"),
                QStringLiteral("Нет прав изменить ученика — можно управлять только своими учениками"),
                active ? QStringLiteral("Ученик активирован") : QStringLiteral("Ученик деактивирован"));
}

QCoro::Task<> StudentsTabModel::remove(QJsonObject record, bool hard)
{
    return _act(delete_call(text(record, QStringLiteral("id")), hard), QStringLiteral("Удаляем…"),
                QStringLiteral("Нет прав удалить ученика — можно управлять только своими учениками"),
                hard ? QStringLiteral("Ученик удалён навсегда") : QStringLiteral("Ученик заблокирован"));
}

QCoro::Task<> StudentsTabModel::_act(ApiCall call, QString wait_text, QString refusal, QString done)
{
    // A record without an id is never sent.
    if (!call.sendable || shut_)
        co_return;
    QPointer<StudentsTabModel> self(this);
    _set_status(wait_text, false, true);
    const ApiOutcome outcome = co_await context_.route.send(call);
    if (!self || shut_)
        co_return;
    _set_status(QString(), false, false);
    if (!outcome.ok) {
        emit toast(_manage_error(outcome, refusal), true);
        co_return;
    }
    emit toast(done, false);
    refresh_all();
}

QCoro::Task<> StudentsTabModel::fetch_credentials(QJsonObject record)
{
    const QString id = text(record, QStringLiteral("id"));
    if (id.isEmpty()) {
        emit toast(QStringLiteral("Не указан ученик"), true);
        co_return;
    }
    if (shut_)
        co_return;
    QPointer<StudentsTabModel> self(this);
    _set_status(QStringLiteral("Готовим данные для входа…"), false, true);
    const CredentialsReply reply = co_await StaffRecords::fetch_credentials(context_.route, record);
    if (!self || shut_)
        co_return;
    _set_status(QString(), false, false);
    if (!reply.error.isEmpty())
        emit toast(reply.error, true);
    else
        emit credentials_ready(reply.credentials);
}
