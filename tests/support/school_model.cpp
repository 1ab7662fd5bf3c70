/*
 * Keeps the school's state in hashes keyed by id, login or token, beside lists that remember the
 * order in which users and chats were added. Signing in leads from a login to an account and a
 * token pair; later requests lead from the bearer token back to a user id, which selects that
 * user's chats, inbox and presence. Messages are plain JSON objects that write_message builds and
 * the mark methods replace. The pointers and references handed out point into the hashes, so use
 * them before the hash behind them changes.
 */
#include "school_model.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

namespace {

QString new_token(const char *kind)
{
    return QString::fromLatin1(kind) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The Z is added as text without any conversion, so the time must already be UTC. The fixed-width
// fields let chats_of_user compare these stamps as strings.
QString time_text(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

bool contains_id(const QJsonValue &list, const QString &id)
{
    return list.toArray().contains(QJsonValue(id));
}

// Works on a copy, so the caller has to store the returned object back. A missing key reads as an
// empty array, and the first id then starts the list.
QJsonObject with_appended(QJsonObject message, const QString &key, const QString &id)
{
    QJsonArray list = message.value(key).toArray();
    list.append(id);
    message.insert(key, list);
    return message;
}

} // namespace

QString SchoolModel::now_text()
{
    return time_text(QDateTime::currentDateTimeUtc());
}

void SchoolModel::add_account(Account account)
{
    const QString id = account.user.value(QStringLiteral("id")).toString();
    add_user(account.user);
    login_of_user_.insert(id, account.login);
    accounts_.insert(account.login, std::move(account));
}

void SchoolModel::add_user(const QJsonObject &user)
{
    const QString id = user.value(QStringLiteral("id")).toString();
    // A user added again gets the new record but keeps their old place, so user_order_ holds no id
    // twice.
    if (!users_.contains(id))
        user_order_.append(id);
    users_.insert(id, user);
}

void SchoolModel::remove_user(const QString &user_id)
{
    users_.remove(user_id);
    user_order_.removeAll(user_id);
    // The login is empty for a user who came through add_user alone; there is no account to remove
    // then.
    const QString login = login_of_user_.take(user_id);
    if (!login.isEmpty())
        accounts_.remove(login);
}

const SchoolModel::Account *SchoolModel::account(const QString &login) const
{
    const auto it = accounts_.constFind(login);
    return it == accounts_.constEnd() ? nullptr : &*it;
}

const SchoolModel::Account *SchoolModel::account_of_user(const QString &user_id) const
{
    const auto it = login_of_user_.constFind(user_id);
    return it == login_of_user_.constEnd() ? nullptr : account(*it);
}

QJsonObject SchoolModel::issue_tokens(const QString &login)
{
    const Account *signed_in = account(login);
    if (!signed_in)
        return {};
    const QString access = new_token("access");
    const QString refresh = new_token("refresh");
    // The access token maps to a user id, which requests need, and the refresh token to a login,
    // so the result of spend_refresh_token can go straight back into issue_tokens.
    access_tokens_.insert(access, signed_in->user.value(QStringLiteral("id")).toString());
    refresh_tokens_.insert(refresh, login);
    return QJsonObject{
        {QStringLiteral("accessToken"), access},
        {QStringLiteral("refreshToken"), refresh},
        {QStringLiteral("user"), signed_in->user},
        {QStringLiteral("permissions"), signed_in->permissions},
    };
}

void SchoolModel::admit_token(const QString &access_token, const QString &user_id)
{
    access_tokens_.insert(access_token, user_id);
}

QString SchoolModel::user_of_bearer(const QByteArray &authorization) const
{
    // The match is case-sensitive and includes the space, hence the 7 characters cut off below. An
    // unknown token gives an empty id as well.
    if (!authorization.startsWith("Bearer "))
        return {};
    return access_tokens_.value(QString::fromUtf8(authorization.mid(7)));
}

QString SchoolModel::add_chat(const QString &first, const QString &second,
                              const QList<std::pair<QString, QString>> &messages, const QString &id)
{
    Chat chat;
    chat.id = id.isEmpty() ? QStringLiteral("chat-%1").arg(next_chat_++) : id;
    chat.members = {first, second};
    // With three messages the start lies 15 minutes back, and the loop stamps them 15, 10 and 5
    // minutes ago, oldest first and none in the future.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * 5 * qsizetype(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QString error;
        // write_message appends the message with the current time; the returned copy gets the
        // spread-out time and then replaces the one just appended. Each text must therefore pass
        // its checks: not blank and at most 4000 characters.
        QJsonObject message = write_message(chat, messages.at(i).first,
                                            QJsonObject{{QStringLiteral("text"), messages.at(i).second}}, &error);
        message.insert(QStringLiteral("createdAt"), time_text(start.addSecs(60 * 5 * i)));
        chat.messages.last() = message;
    }
    chats_.insert(chat.id, chat);
    chat_order_.append(chat.id);
    return chat.id;
}

void SchoolModel::add_message(const QString &chat_id, const QJsonObject &message)
{
    chats_[chat_id].messages.append(message);
}

void SchoolModel::remove_chat(const QString &chat_id)
{
    chats_.remove(chat_id);
    chat_order_.removeAll(chat_id);
}

SchoolModel::Chat *SchoolModel::chat_of(const QString &chat_id, const QString &user_id)
{
    const auto it = chats_.find(chat_id);
    // Someone else's chat gives the same null as an unknown id, so callers cannot tell the two
    // apart.
    if (it == chats_.end() || !it->members.contains(user_id))
        return nullptr;
    return &*it;
}

QList<const SchoolModel::Chat *> SchoolModel::chats_of_user(const QString &user_id) const
{
    QList<const Chat *> mine;
    for (const QString &id : chat_order_) {
        const auto it = chats_.constFind(id);
        if (it->members.contains(user_id))
            mine.append(&*it);
    }
    // An empty chat yields an empty string, which sorts below any stamp, so it ends up last.
    // Stamps hold whole seconds, and the stable sort keeps chats with equal ones in the order they
    // were added.
    std::stable_sort(mine.begin(), mine.end(), [](const Chat *a, const Chat *b) {
        const auto last_time = [](const Chat *chat) {
            return chat->messages.isEmpty() ? QString()
                                            : chat->messages.last().value(QStringLiteral("createdAt")).toString();
        };
        return last_time(a) > last_time(b);
    });
    return mine;
}

QString SchoolModel::direct_chat(const QString &first, const QString &second) const
{
    for (const QString &id : chat_order_) {
        const QStringList &members = chats_[id].members;
        if (members.contains(first) && members.contains(second))
            return id;
    }
    return {};
}

QString SchoolModel::open_direct(const QString &user_id, const QString &peer_id)
{
    const QString existing = direct_chat(user_id, peer_id);
    if (!existing.isEmpty())
        return existing;
    // The id names only the peer, so when another user already has direct-u2, the next one to
    // write to u2 gets direct-u2-2.
    QString id = QStringLiteral("direct-") + peer_id;
    for (int n = 2; chats_.contains(id); ++n)
        id = QStringLiteral("direct-%1-%2").arg(peer_id).arg(n);
    return add_chat(user_id, peer_id, {}, id);
}

QJsonObject SchoolModel::write_message(Chat &chat, const QString &sender, const QJsonObject &fields, QString *error)
{
    const QString text = fields.value(QStringLiteral("text")).toString().trimmed();
    const QString image_url = fields.value(QStringLiteral("imageUrl")).toString().trimmed();
    if (text.isEmpty() && image_url.isEmpty()) {
        *error = QStringLiteral("Пустое сообщение");
        return {};
    }
    // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair counts once.
    // Outer spaces are trimmed already and do not count.
    if (text.toUcs4().size() > 4000) {
        *error = QStringLiteral("Сообщение длиннее 4000 символов");
        return {};
    }
    QJsonObject message{
        {QStringLiteral("id"), QStringLiteral("dm-%1").arg(next_message_++)},
        {QStringLiteral("chatId"), chat.id},
        {QStringLiteral("senderId"), sender},
        {QStringLiteral("senderName"), users_.value(sender).value(QStringLiteral("fullName"))},
        {QStringLiteral("text"), text},
        {QStringLiteral("imageUrl"), image_url.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(image_url)},
        {QStringLiteral("createdAt"), now_text()},
        {QStringLiteral("readBy"), QJsonArray()},
        {QStringLiteral("deliveredTo"), QJsonArray()}};
    const QString reply_to = fields.value(QStringLiteral("replyToId")).toString().trimmed();
    // replyToId is kept even when this chat has no such message; the replyTo quote is added only
    // when it is found. The quote is a copy, so later changes to the answered message do not reach
    // it.
    if (!reply_to.isEmpty()) {
        message.insert(QStringLiteral("replyToId"), reply_to);
        for (const QJsonObject &answered : std::as_const(chat.messages)) {
            if (answered.value(QStringLiteral("id")).toString() != reply_to)
                continue;
            message.insert(
                QStringLiteral("replyTo"),
                QJsonObject{{QStringLiteral("id"), reply_to},
                            {QStringLiteral("senderId"), answered.value(QStringLiteral("senderId"))},
                            {QStringLiteral("senderName"), answered.value(QStringLiteral("senderName"))},
                            {QStringLiteral("text"), answered.value(QStringLiteral("text")).toString().left(200)},
                            {QStringLiteral("imageUrl"), answered.value(QStringLiteral("imageUrl")).toString()},
                            {QStringLiteral("deleted"), answered.value(QStringLiteral("deleted")).toBool()}});
        }
    }
    chat.messages.append(message);
    return message;
}

std::pair<bool, QString> SchoolModel::mark_read(Chat &chat, const QString &reader, const QString &message_id)
{
    // Index of the last message to mark. With messages m1 to m3 and the id of m2 it becomes 1, so
    // m1 and m2 are marked. An empty id in an empty chat leaves it at -1: nothing is marked, and
    // the result is true with an empty id.
    qsizetype upto = chat.messages.size() - 1;
    if (!message_id.isEmpty()) {
        upto = -1;
        for (qsizetype i = 0; i < chat.messages.size(); ++i) {
            if (chat.messages.at(i).value(QStringLiteral("id")).toString() == message_id)
                upto = i;
        }
        if (upto < 0)
            return {false, {}};
    }
    for (qsizetype i = 0; i <= upto; ++i) {
        const QJsonObject &message = chat.messages.at(i);
        // The reader's own messages and those already read are skipped, so a repeated call adds no
        // reader twice.
        if (message.value(QStringLiteral("senderId")).toString() != reader &&
            !contains_id(message.value(QStringLiteral("readBy")), reader))
            chat.messages[i] = with_appended(message, QStringLiteral("readBy"), reader);
    }
    return {true, upto >= 0 ? chat.messages.at(upto).value(QStringLiteral("id")).toString() : QString()};
}

bool SchoolModel::mark_delivered(Chat &chat, const QString &user_id, const QString &message_id)
{
    for (QJsonObject &message : chat.messages) {
        if (message.value(QStringLiteral("id")).toString() != message_id ||
            message.value(QStringLiteral("senderId")).toString() == user_id)
            continue;
        // A repeated mark changes nothing but still counts as found.
        if (!contains_id(message.value(QStringLiteral("deliveredTo")), user_id))
            message = with_appended(message, QStringLiteral("deliveredTo"), user_id);
        return true;
    }
    return false;
}

QJsonObject SchoolModel::chat_record(const Chat &chat, const QString &viewer) const
{
    const QString peer = chat.members.value(chat.members.value(0) == viewer ? 1 : 0);
    int unread = 0;
    for (const QJsonObject &message : chat.messages) {
        if (message.value(QStringLiteral("senderId")).toString() != viewer &&
            !message.value(QStringLiteral("deleted")).toBool() &&
            !contains_id(message.value(QStringLiteral("readBy")), viewer))
            ++unread;
    }
    QJsonObject record{{QStringLiteral("id"), chat.id},
                       {QStringLiteral("peer"), peer_record(peer)},
                       {QStringLiteral("unreadCount"), unread}};
    if (!chat.messages.isEmpty()) {
        const QJsonObject last = chat.messages.last();
        record.insert(QStringLiteral("lastMessage"),
                      QJsonObject{{QStringLiteral("text"), last.value(QStringLiteral("text"))},
                                  {QStringLiteral("createdAt"), last.value(QStringLiteral("createdAt"))}});
    }
    return record;
}

QJsonObject SchoolModel::peer_record(const QString &user_id) const
{
    const QJsonObject user = users_.value(user_id);
    QJsonObject peer{{QStringLiteral("id"), user_id},
                     {QStringLiteral("fullName"), user.value(QStringLiteral("fullName"))},
                     {QStringLiteral("role"), user.value(QStringLiteral("role"))},
                     {QStringLiteral("online"), online(user_id)}};
    if (user.contains(QStringLiteral("teacherKind")))
        peer.insert(QStringLiteral("teacherKind"), user.value(QStringLiteral("teacherKind")));
    const QString seen = last_seen_.value(user_id);
    peer.insert(QStringLiteral("lastSeen"), seen.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(seen));
    return peer;
}

void SchoolModel::socket_closed(const QString &user_id)
{
    // With two sockets open, closing one takes the count from 2 to 1 and the user stays online.
    // Only the last close drops the entry and records the time.
    if (--open_sockets_[user_id] > 0)
        return;
    open_sockets_.remove(user_id);
    last_seen_.insert(user_id, now_text());
}

QJsonObject SchoolModel::add_notification(const QString &user_id, QJsonObject item)
{
    // An id or read flag the item brings is kept. The counter moves on only when an id is made up,
    // starting with n1.
    if (!item.contains(QStringLiteral("id")))
        item.insert(QStringLiteral("id"), QStringLiteral("n%1").arg(next_notification_++));
    if (!item.contains(QStringLiteral("read")))
        item.insert(QStringLiteral("read"), false);
    inboxes_[user_id].append(item);
    return item;
}

int SchoolModel::devices_of(const QString &user_id) const
{
    int count = 0;
    for (auto it = device_tokens.constBegin(); it != device_tokens.constEnd(); ++it)
        count += it.value() == user_id ? 1 : 0;
    return count;
}

SchoolModel::TwoFactor &SchoolModel::two_factor_of(const QString &user_id)
{
    auto found = two_factor_.find(user_id);
    if (found != two_factor_.end())
        return *found;
    // Reached only on the first request for a user. The account's codes are copied, so later
    // changes through the returned reference stay in this entry and leave the account alone. A
    // user without an account starts with the factor off.
    TwoFactor factor;
    if (const Account *account = account_of_user(user_id)) {
        factor.enabled = !account->app_code.isEmpty();
        factor.fixed_code = account->app_code;
        factor.recovery_codes = account->recovery_codes;
    }
    return *two_factor_.insert(user_id, factor);
}
