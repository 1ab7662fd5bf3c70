#include "chat/chat_unread.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

int clamp_count(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    const double whole = std::trunc(value);
    return whole >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(whole);
}

} // namespace

QJsonArray ChatUnread::chats_of(const QJsonValue &data)
{
    if (data.isArray())
        return data.toArray();
    if (data.isObject()) {
        const QJsonValue chats = data.toObject().value(QStringLiteral("chats"));
        if (chats.isArray())
            return chats.toArray();
    }
    return {};
}

int ChatUnread::unread_of(const QJsonObject &chat)
{
    const QJsonValue count = chat.value(QStringLiteral("unreadCount"));
    if (count.isDouble())
        return clamp_count(count.toDouble());
    if (count.isString()) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = count.toString().trimmed();
        if (!whole.match(text).hasMatch())
            return 0;
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (!ok) // too many digits for any real count
            return text.startsWith(QLatin1Char('-')) ? 0 : std::numeric_limits<int>::max();
        return clamp_count(double(value));
    }
    return 0;
}

int ChatUnread::unread_chat_count(const QJsonArray &chats)
{
    int count = 0;
    for (const QJsonValue &chat : chats) {
        if (chat.isObject() && unread_of(chat.toObject()) > 0)
            ++count;
    }
    return count;
}

int ChatUnread::unread_message_count(const QJsonArray &chats)
{
    qint64 sum = 0;
    for (const QJsonValue &chat : chats) {
        if (chat.isObject())
            sum += unread_of(chat.toObject());
    }
    return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(sum);
}
