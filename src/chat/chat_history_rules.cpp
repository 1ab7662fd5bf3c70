#include "chat/chat_history_rules.h"

#include "chat/chat_format.h"
#include "chat/conversation_rules.h"
#include "platform/local_time.h"
#include "services/chat_api.h"

#include <cmath>

namespace ChatHistoryRules {

QString time_text(const QString &iso)
{
    const double seconds = ChatFormat::iso_to_unix(iso);
    if (seconds <= 0) {
        const QString text = iso.trimmed();
        const qsizetype t = text.indexOf(QLatin1Char('T'));
        return t < 0 ? QString() : text.mid(t + 1, 5);
    }
    return LocalTime::from_unix_seconds(qint64(std::floor(seconds))).toString(QStringLiteral("dd.MM HH:mm"));
}

QString sender_text(const QJsonObject &message, const QString &my_id)
{
    if (ConversationRules::is_own(message, my_id))
        return OWN_SENDER;
    const QString name = ChatRecords::trimmed_text_of(message.value(QStringLiteral("senderName")));
    return name.isEmpty() ? PEER_FALLBACK : name;
}

QString body_text(const QJsonObject &message)
{
    if (ConversationRules::is_deleted(message))
        return ConversationRules::DELETED_TEXT;
    const QString text = ChatRecords::text_of(message.value(QStringLiteral("text"))).trimmed();
    if (!text.isEmpty())
        return text;
    return ChatRecords::trimmed_text_of(message.value(QStringLiteral("imageUrl"))).isEmpty() ? NO_TEXT : PHOTO_TEXT;
}

} // namespace ChatHistoryRules
