/*
 * Turns the server's JSON records into plain rows and holds the list's stateless decisions:
 * search, error texts, row keys and taps. A record is read once into a row, whose lower-cased
 * search text is then matched against a query prepared the same way. Nothing is kept between
 * calls, so their order doesn't matter.
 */
#include "chat/chat_list_rules.h"

#include "chat/chat_format.h"
#include "chat/chat_unread.h"
#include "platform/json_text.h"
#include "services/chat_api.h"

#include <QLineF>

namespace ChatListRules {

// The kind counts only for a teacher, where anything but "theory", an empty kind included, gives
// the instructor's word.
QString role_word(const QString &role, const QString &teacher_kind)
{
    if (role == QLatin1String("student"))
        return QStringLiteral("ученик");
    if (role == QLatin1String("teacher"))
        return teacher_kind == QLatin1String("theory") ? QStringLiteral("преподаватель теории")
                                                       : QStringLiteral("инструктор");
    if (role == QLatin1String("admin"))
        return QStringLiteral("администратор");
    if (role == QLatin1String("superadmin"))
        return QStringLiteral("суперадмин");
    return {};
}

QString peer_title(const QJsonObject &peer)
{
    QString name = ChatRecords::trimmed_text_of(peer.value(QStringLiteral("fullName")));
    if (name.isEmpty())
        name = QStringLiteral("Собеседник");
    const QString word = role_word(ChatRecords::trimmed_text_of(peer.value(QStringLiteral("role"))),
                                   ChatRecords::trimmed_text_of(peer.value(QStringLiteral("teacherKind"))));
    // The two-argument arg() fills both places in one pass, so a "%2" inside a name stays as text.
    return word.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, word);
}

QString id_of(const QJsonValue &value)
{
    return json_text(value, JsonText::ID);
}

ChatRow chat_row(const QJsonObject &chat)
{
    const QJsonObject peer = ChatRecords::object_of(chat.value(QStringLiteral("peer")));
    const QJsonObject last = ChatRecords::object_of(chat.value(QStringLiteral("lastMessage")));
    ChatRow row;
    row.chat_id = id_of(chat.value(QStringLiteral("id")));
    row.peer_id = id_of(peer.value(QStringLiteral("id")));
    row.title = peer_title(peer);
    row.preview = ChatRecords::trimmed_text_of(last.value(QStringLiteral("text")));
    row.time = ChatFormat::time_text(ChatRecords::text_of(last.value(QStringLiteral("createdAt"))));
    row.unread = ChatUnread::unread_of(chat);
    // Anything but a JSON true reads as offline.
    row.online = peer.value(QStringLiteral("online")).toBool(false);
    row.last_seen = ChatRecords::trimmed_text_of(peer.value(QStringLiteral("lastSeen")));
    // Built from the record's name and not from the title, so a search finds neither the role word
    // nor the name put in for a blank one.
    row.haystack = (ChatRecords::trimmed_text_of(peer.value(QStringLiteral("fullName"))) + QLatin1Char(' ') +
                    ChatRecords::text_of(last.value(QStringLiteral("text"))))
                       .toLower();
    return row;
}

PeerRow peer_row(const QJsonObject &peer)
{
    return PeerRow{id_of(peer.value(QStringLiteral("id"))), id_of(peer.value(QStringLiteral("chatId"))),
                   peer_title(peer)};
}

QString query_of(const QString &filter)
{
    return filter.trimmed().toLower();
}

bool matches(const ChatRow &row, const QString &query)
{
    // An empty query matches any row; otherwise the text may sit anywhere, even across the space
    // between name and message.
    return query.isEmpty() || row.haystack.contains(query);
}

QString error_text(const ApiOutcome &outcome)
{
    const QString &code = outcome.error.code;
    if (code == QLatin1String("TIMEOUT") || code == QLatin1String("NETWORK_ERROR") ||
        code == QLatin1String("NETWORK") || code == QLatin1String("CONNECTION_ERROR"))
        return QStringLiteral("Нет соединения с сервером. Проверьте интернет и повторите.");
    if (code == QLatin1String("CHAT_FORBIDDEN"))
        return QStringLiteral("Нет доступа к чату с этим пользователем.");
    if (code == QLatin1String("RATE_LIMITED"))
        return QStringLiteral("Слишком много запросов. Подождите немного и повторите.");
    // A code not handled above shows the outcome's own message, and the general text is left for a
    // blank one.
    const QString message = outcome.error.message.trimmed();
    return message.isEmpty() ? QStringLiteral("Не удалось загрузить данные чата.") : message;
}

bool reloads_on_error(const QString &code)
{
    const QString upper = code.toUpper();
    return upper == QLatin1String("BAD_FRAME") || upper == QLatin1String("FRAME_TOO_LARGE") ||
        upper == QLatin1String("CHAT_NOT_FOUND");
}

bool is_not_found(const ApiOutcome &outcome)
{
    return outcome.error.code.toUpper() == QLatin1String("NOT_FOUND") || outcome.status == 404;
}

QString unread_chip(int unread)
{
    return QStringLiteral("Новых: %1").arg(unread);
}

// The prefix keeps a chat and a person with the same id apart, so a press in one list can't end as
// a tap in the other.
QString chat_key(const QString &chat_id)
{
    return QStringLiteral("chat:") + chat_id;
}

QString peer_key(const QString &peer_id)
{
    return QStringLiteral("peer:") + peer_id;
}

bool is_tap(const TapPress &press, const QString &key, const QPointF &pos, qint64 ms)
{
    if (press.key.isEmpty() || press.key != key)
        return false;
    // Both limits are inclusive. A release 10 right and 10 down is about 14.1 away and passes; 15
    // and 15 is about 21.2, over the 18 allowed. A release timed before its press fails.
    return QLineF(press.pos, pos).length() <= TAP_SLOP && ms - press.ms <= TAP_MS && ms >= press.ms;
}

} // namespace ChatListRules
