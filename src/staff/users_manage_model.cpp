#include "staff/users_manage_model.h"

#include "staff/staff_records.h"

#include <QPointer>

using namespace StaffRecords;

UsersManageModel::UsersManageModel(StaffContext context, QObject *parent)
    : QObject(parent), context_(std::move(context)), mode_(STUDENTS)
{
}

bool UsersManageModel::allowed(const QString &mode) const
{
    if (mode == STUDENTS) {
        const QString role = context_.current_role();
        return role == QLatin1String("teacher") || role == QLatin1String("admin") ||
            role == QLatin1String("superadmin");
    }
    if (mode == TEACHERS)
        return context_.creates_teachers();
    if (mode == ADMINS)
        return context_.creates_admins();
    return false;
}

QStringList UsersManageModel::allowed_modes() const
{
    QStringList modes;
    for (const QString &mode : MODES) {
        if (allowed(mode))
            modes.append(mode);
    }
    return modes;
}

QString UsersManageModel::normalize(const QString &mode) const
{
    const QString trimmed = mode.trimmed();
    if (MODES.contains(trimmed) && allowed(trimmed))
        return trimmed;
    const QStringList modes = allowed_modes();
    return modes.isEmpty() ? STUDENTS : modes.first();
}

QString UsersManageModel::create_text() const
{
    if (mode_ == TEACHERS)
        return QStringLiteral("Создать учителя");
    if (mode_ == ADMINS)
        return QStringLiteral("Создать администратора");
    return QStringLiteral("Создать ученика");
}

void UsersManageModel::setup(const QString &mode)
{
    const QString normalized = normalize(mode);
    if (normalized == mode_)
        return;
    mode_ = normalized;
    if (!started_)
        return;
    _invalidate();
    entries_.clear();
    emit changed();
    load();
}

void UsersManageModel::start()
{
    if (started_)
        return;
    started_ = true;
    mode_ = normalize(mode_);
    emit changed();
    load();
}

void UsersManageModel::press_mode(const QString &mode)
{
    if (mode == mode_ || !MODES.contains(mode))
        return;
    mode_ = mode;
    _invalidate();
    entries_.clear(); // another kind of account: the old ones are not shown under its name
    emit changed();
    load();
}

void UsersManageModel::search(const QString &text)
{
    search_ = text;
    _invalidate();
    load();
}

void UsersManageModel::_invalidate()
{
    ++generation_;
    loading_ = false;
    pending_ = false;
}

void UsersManageModel::_set_status(const QString &text, bool error, bool busy)
{
    status_ = text;
    status_error_ = error;
    status_busy_ = busy;
    emit changed();
}

QCoro::Task<> UsersManageModel::load()
{
    if (shut_)
        co_return;
    if (loading_) {
        pending_ = true;
        co_return;
    }
    if (!context_.is_logged_in()) {
        entries_.clear();
        note_ = Note::Guest;
        _set_status(QStringLiteral("Требуется вход"), false, false);
        emit list_changed();
        co_return;
    }
    if (!allowed(mode_)) {
        entries_.clear();
        note_ = Note::Forbidden;
        _set_status(QStringLiteral("Недостаточно прав"), true, false);
        emit list_changed();
        co_return;
    }
    QPointer<UsersManageModel> self(this);
    loading_ = true;
    const quint64 generation = ++generation_;
    const ApiCall call = list_call(mode_, PAGE_LIMIT, 0, search_);
    // The rows stay on show until the reply: the list neither blinks nor loses its place.
    if (entries_.isEmpty())
        note_ = Note::Loading;
    _set_status(QStringLiteral("Загрузка…"), false, true);
    emit list_changed();
    const ApiOutcome outcome = co_await context_.route.send(call);
    if (!self || shut_ || generation != generation_)
        co_return;
    loading_ = false;
    if (!outcome.ok) {
        entries_.clear();
        note_ = Note::Failed;
        _set_status(staff_error_text(outcome), true, false);
        emit list_changed();
    } else {
        entries_ = list_entries(outcome.data);
        note_ = entries_.isEmpty() ? Note::Empty : Note::None;
        // Counts the rows shown: an entry that is not an account has no row and no number.
        _set_status(entries_.isEmpty() ? QString() : QStringLiteral("Найдено: %1").arg(entries_.size()), false, false);
        emit list_changed();
    }
    if (pending_) {
        pending_ = false;
        load();
    }
}

QCoro::Task<> UsersManageModel::set_active(QJsonObject record, bool active)
{
    const QString id = text(record, QStringLiteral("id"));
    if (id.isEmpty() || shut_)
        co_return;
    QPointer<UsersManageModel> self(this);
    const ApiCall call = set_active_call(id, active);
    const ApiOutcome outcome = co_await context_.route.send(call);
    if (!self || shut_)
        co_return;
    if (!outcome.ok) {
        emit toast(staff_error_text(outcome), true);
        co_return;
    }
    emit toast(QStringLiteral("Готово"), false);
    load();
}

QCoro::Task<> UsersManageModel::fetch_credentials(QJsonObject record)
{
    const QString id = text(record, QStringLiteral("id"));
    if (id.isEmpty()) {
        emit toast(QStringLiteral("Не указан пользователь"), true);
        co_return;
    }
    if (shut_)
        co_return;
    QPointer<UsersManageModel> self(this);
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
