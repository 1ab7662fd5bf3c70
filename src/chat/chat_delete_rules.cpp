/*
 * Decides from role, ownership and age whether a message may be deleted for everyone, and picks
 * the texts for the outcomes of deleting and clearing. The functions keep no state: the caller
 * passes in the message, the user's id and role, and the current time. The error and toast
 * functions test their cases in order and return at the first match, so moving a test can change
 * the text shown.
 */
#include "chat/chat_delete_rules.h"

#include "chat/chat_format.h"
#include "chat/conversation_rules.h"
#include "services/chat_api.h"

namespace ChatDeleteRules {

QString bulk_title(int count)
{
    return QStringLiteral("Удалить выбранные (%1)?").arg(count);
}

bool can_moderate(const QString &role)
{
    return role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

bool within_edit_window(const QJsonObject &message, qint64 now_unix)
{
    const double created = ChatFormat::iso_to_unix(ChatRecords::text_of(message.value(QStringLiteral("createdAt"))));
    // The limit itself is inside: created at 1000, a message passes at 1900 (900 seconds) and
    // fails at 1901. A creation time ahead of the local clock gives a negative age and passes too.
    return created <= 0 || double(now_unix) - created <= double(EDIT_WINDOW_SEC);
}

bool can_delete_for_all(const QJsonObject &message, const QString &my_id, const QString &role, qint64 now_unix)
{
    // Moderators skip both the ownership and the age test.
    return can_moderate(role) || may_clear_on_server(message, my_id, now_unix);
}

bool may_clear_on_server(const QJsonObject &message, const QString &my_id, qint64 now_unix)
{
    return ConversationRules::is_own(message, my_id) && within_edit_window(message, now_unix);
}

QString edit_window_text()
{
    return QStringLiteral("Прошло больше 15 минут — сообщение уже нельзя удалить.");
}

QString action_error_text(const ApiOutcome &outcome)
{
    const QString code = outcome.error.code.toUpper();
    const QString message = outcome.error.message.trimmed();
    // Code and message are searched together in upper case, so a marker is found in either one,
    // however it is written.
    const QString both = (code + QLatin1Char(' ') + message).toUpper();
    // CONFLICT covers two situations that only the wording separates; without a "deleted" marker
    // it is shown as the expired edit window.
    if (code == QLatin1String("CONFLICT"))
        return both.contains(QStringLiteral("УДАЛ")) || both.contains(QLatin1String("DELETED"))
            ? QStringLiteral("Сообщение уже удалено — правка и удаление недоступны.")
            : edit_window_text();
    if (both.contains(QLatin1String("EDIT_WINDOW_EXPIRED")))
        return edit_window_text();
    if (code == QLatin1String("FORBIDDEN"))
        return QStringLiteral("Это не ваше сообщение: менять и удалять можно только свои.");
    if (code == QLatin1String("NOT_FOUND"))
        return QStringLiteral("Сообщение уже удалено или не найдено.");
    if (code == QLatin1String("RATE_LIMITED"))
        return QStringLiteral("Слишком часто. Подождите немного.");
    if (code == QLatin1String("VALIDATION_ERROR"))
        return QStringLiteral("Проверьте текст: от 1 до 4000 символов.");
    if (code == QLatin1String("UNAUTHORIZED"))
        return QStringLiteral("Сессия истекла — войдите заново.");
    static const QStringList offline{QStringLiteral("TIMEOUT"), QStringLiteral("NETWORK_ERROR"),
                                     QStringLiteral("NETWORK"), QStringLiteral("CONNECTION_ERROR"),
                                     QStringLiteral("SERVER_ERROR")};
    if (offline.contains(code))
        return QStringLiteral("Нет связи с сервером. Проверьте интернет и повторите.");
    // The status counts only when no code above matched: a 405 with the code FORBIDDEN gets the
    // ownership text.
    if (outcome.status == 405 || outcome.status == 501)
        return QStringLiteral("Сервер пока не поддерживает это действие. Обновите сервер.");
    if (!message.isEmpty())
        return message;
    return QStringLiteral("Не удалось выполнить действие. Попробуйте ещё раз.");
}

QString bulk_delete_toast(int deleted, int skipped)
{
    // With 0 deleted and 3 skipped the reason is given; 2 deleted and 1 skipped gives both counts.
    if (skipped > 0 && deleted == 0)
        return QStringLiteral("Не удалось удалить: чужие сообщения и старше 15 минут удалять нельзя.");
    if (skipped > 0)
        return QStringLiteral("Удалено: %1, пропущено: %2").arg(deleted).arg(skipped);
    return QStringLiteral("Удалено сообщений: %1").arg(deleted);
}

QString clear_toast(const ClearTally &tally)
{
    // For a complete run, 10 collected and 4 deleted leave 6 kept, which selects the last text
    // with 4 and 6.
    const int kept = tally.collected - tally.deleted;
    // Tested first, so that a run cut short with nothing collected is not announced as an already
    // empty conversation.
    if (!tally.complete)
        return QStringLiteral("Очистка не завершена: скрыто у вас %1, удалено на сервере %2; более ранние сообщения "
                              "остались в чате.")
            .arg(tally.collected)
            .arg(tally.deleted);
    if (tally.collected == 0)
        return QStringLiteral("Переписка уже пуста");
    if (kept == 0)
        return CLEARED;
    if (tally.deleted == 0)
        return QStringLiteral("Переписка скрыта у вас: сервер не разрешил удалить старые сообщения.");
    return QStringLiteral("Переписка очищена у вас: %1 удалено на сервере, %2 осталось у собеседника.")
        .arg(tally.deleted)
        .arg(kept);
}

} // namespace ChatDeleteRules
