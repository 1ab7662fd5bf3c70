/*
 * Keeps one chat's messages sorted by ConversationRules::comes_before, each id once, and announces
 * changes by signals. ids_ mirrors messages_, and index_ is a lazy map from id to position, so
 * code that moves a message or swaps its id must mark it dirty. Pages come in through merge() and
 * single messages through append(); a local echo gives way to the server's record in merge() or
 * replace_local(), whichever comes first. A change to a record moves its revision on, except for
 * the read and delivered marks, which go out as mark_changed() alone.
 */
#include "chat/conversation.h"

#include "services/chat_api.h"

#include <algorithm>

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace {

const QString kId = QStringLiteral("id");
const QString kSender = QStringLiteral("senderId");

QString id_of(const QJsonObject &message)
{
    return text_of(message.value(kId));
}

// A null or missing address is no address.
QString image_of(const QJsonObject &message)
{
    return text_of(message.value(QStringLiteral("imageUrl")));
}

} // namespace

Conversation::Conversation(QObject *parent) : QObject(parent) {}

// The first id that is neither blank nor the user's own wins and is kept. With my_id_ "7", the
// senders "7", " 12 " and "15" leave the peer at "12". my_id_ has to be known by then, or an own
// message could name the peer.
void Conversation::note_peer(const QString &user_id)
{
    const QString id = user_id.trimmed();
    if (id.isEmpty() || id == my_id_ || !peer_id_.isEmpty())
        return;
    peer_id_ = id;
}

// One counter serves all messages, so a number is never given twice: from 41, touching a, b and a
// again gives 42, 43 and 44. clear() leaves the counter alone, so a row built before it cannot
// pass for a current one.
void Conversation::_touch(const QString &id)
{
    revisions_.insert(id, ++revision_);
}

// 0 for an id that has not been touched since the last clear().
quint64 Conversation::revision_of(const QString &id) const
{
    return revisions_.value(id);
}

// The peer, the user's id and the hidden ids survive, and no signal is emitted.
void Conversation::clear()
{
    revisions_.clear();
    messages_.clear();
    index_dirty_ = true;
    ids_.clear();
    echoes_.clear();
    has_more_ = false;
}

// An id that is not held answers -1 before the index is looked at, so asking for unknown ids never
// costs a rebuild.
int Conversation::index_of(const QString &id) const
{
    if (!holds(id))
        return -1;
    // Looked up for every quote and every mark: the positions are read once after a change.
    if (index_dirty_) {
        index_.clear();
        index_.reserve(messages_.size());
        for (int i = 0; i < messages_.size(); ++i)
            index_.insert(id_of(messages_.at(i)), i);
        index_dirty_ = false;
    }
    return index_.value(id, -1);
}

QString Conversation::oldest_id() const
{
    return messages_.isEmpty() ? QString() : id_of(messages_.first());
}

QString Conversation::newest_id() const
{
    return messages_.isEmpty() ? QString() : id_of(messages_.last());
}

// The pending echo an own message from the server stands for: same text, same photo. The
// entry is dropped; the index of the echo in the list is returned, -1 when none is held.
int Conversation::_take_echo(const QJsonObject &message)
{
    const QString text = text_of(message.value(QStringLiteral("text")));
    const QString image = image_of(message);
    for (int i = 0; i < echoes_.size(); ++i) {
        const Echo &echo = echoes_.at(i);
        // An echo no longer held (hidden, or already replaced) is passed over and forgotten,
        // so that a later echo of the same text is the one matched.
        if (!holds(echo.local_id)) {
            // Stepping back makes the loop's ++i land on the entry that slid into this place.
            echoes_.removeAt(i--);
            continue;
        }
        if (echo.text != text || echo.image_url != image)
            continue;
        // Copied because echo refers into echoes_ and is dead after removeAt().
        const QString local_id = echo.local_id;
        echoes_.removeAt(i);
        return index_of(local_id);
    }
    return -1;
}

// Swaps echoes for their server records in place, adds the other new messages at the end, then
// sorts once and emits a single reset(), even when nothing was new.
void Conversation::merge(const QJsonArray &incoming)
{
    // Marks where the new messages start. With 3 held and 5 coming in, of which one is a duplicate
    // and one matches an echo, 3 are added: the list has 6 and the new part starts at 3.
    const qsizetype held = messages_.size();
    for (const QJsonValue &value : incoming) {
        // Anything but an object becomes an empty one and is dropped below for want of an id.
        const QJsonObject message = value.isObject() ? value.toObject() : QJsonObject();
        const QString id = id_of(message);
        // ids_ grows inside the loop, so an id repeated within one page is caught too.
        if (id.isEmpty() || ids_.contains(id) || hidden_.contains(id))
            continue;
        const QString sender = trimmed_text_of(message.value(kSender));
        note_peer(sender);
        // Without the first test, a message with no sender would count as own while my_id_ is
        // empty.
        if (!my_id_.isEmpty() && sender == my_id_) {
            const int echo = _take_echo(message);
            if (echo >= 0) {
                // The echo's local id is read from the list, so this must come before the record
                // is overwritten.
                ids_.remove(id_of(messages_.at(echo)));
                ids_.insert(id);
                _touch(id);
                messages_[echo] = message;
                index_dirty_ = true;
                continue;
            }
        }
        ids_.insert(id);
        _touch(id);
        // Adding at the end moves no earlier message, so the index stays right for echo look-ups
        // until _sort() marks it dirty.
        messages_.append(message);
    }
    _sort(held);
    emit reset();
}

// The same order a stable sort of the whole list gives, held messages before new ones of the
// same time and id; but a page merged into thousands held sorts only its own and merges.
void Conversation::_sort(qsizetype held)
{
    index_dirty_ = true;
    const auto begin = messages_.begin();
    const auto middle = begin + std::min(held, messages_.size());
    // An echo replaced in place, here or in replace_local(), may carry a new time and id and so
    // stand out of order. inplace_merge needs both parts sorted, so that case sorts the whole
    // list.
    if (!std::is_sorted(begin, middle, ConversationRules::comes_before)) {
        std::stable_sort(begin, messages_.end(), ConversationRules::comes_before);
        return;
    }
    std::stable_sort(middle, messages_.end(), ConversationRules::comes_before);
    std::inplace_merge(begin, middle, messages_.end(), ConversationRules::comes_before);
}

bool Conversation::append(const QJsonObject &message)
{
    const QString id = id_of(message);
    if (id.isEmpty() || ids_.contains(id) || hidden_.contains(id))
        return false;
    note_peer(trimmed_text_of(message.value(kSender)));
    ids_.insert(id);
    _touch(id);
    const bool was_empty = messages_.isEmpty();
    // The sorted place, after every message that does not come after it: the same place a
    // stable sort of the list with the message at its end would give.
    const auto at = std::upper_bound(messages_.begin(), messages_.end(), message, ConversationRules::comes_before);
    messages_.insert(at, message);
    index_dirty_ = true;
    // appended() does not promise the last place: a late message may have been inserted further
    // up.
    if (was_empty)
        emit reset();
    else
        emit appended(message);
    return true;
}

// Ends with the server's record held once, whichever came first, the reply to the sending or the
// same message by another way.
void Conversation::replace_local(const QString &local_id, const QJsonObject &server_message)
{
    const QString id = id_of(server_message);
    if (id.isEmpty() || id == local_id)
        return;
    const int echo = index_of(local_id);
    QJsonObject message = server_message;
    if (echo >= 0) {
        // The echo's quote is carried over when the server's record brings none, so the reply does
        // not lose it.
        const QJsonObject quote = ChatRecords::object_of(messages_.at(echo).value(QStringLiteral("replyTo")));
        if (!quote.isEmpty() && ChatRecords::object_of(message.value(QStringLiteral("replyTo"))).isEmpty()) {
            message.insert(QStringLiteral("replyTo"), quote);
            message.insert(QStringLiteral("replyToId"), quote.value(kId));
        }
    }
    // The record is already in the list, so only the echo has to go.
    if (ids_.contains(id)) {
        remove(local_id);
        return;
    }
    if (echo < 0) {
        append(message);
        return;
    }
    // The entry in echoes_ may stay behind; _take_echo() forgets it once its local id is no longer
    // held.
    ids_.remove(local_id);
    ids_.insert(id);
    _touch(id);
    messages_[echo] = message;
    index_dirty_ = true;
    emit reset();
}

// The id is not added to hidden_, so a later page can bring the message back.
void Conversation::remove(const QString &id)
{
    const int at = index_of(id);
    if (at < 0)
        return;
    messages_.removeAt(at);
    index_dirty_ = true;
    ids_.remove(id);
    emit reset();
}

void Conversation::mark_failed(const QString &local_id)
{
    const int at = index_of(local_id);
    if (at < 0)
        return;
    // The flag sits in the record itself, so it goes when the server's record takes the echo's
    // place.
    messages_[at].insert(ConversationRules::FAILED_KEY, true);
    _touch(local_id);
    emit reset();
}

// Reading one message counts for all before it, and an empty id means the whole list. With own
// messages at 0, 2 and 4, a receipt for position 2 marks 0 and 2. An id not held changes nothing.
void Conversation::mark_read_by_peer(const QString &user_id, const QString &message_id)
{
    const QString reader = user_id.trimmed();
    if (reader.isEmpty() || messages_.isEmpty())
        return;
    const int end = message_id.isEmpty() ? int(messages_.size()) - 1 : index_of(message_id);
    if (end < 0)
        return;
    for (int i = 0; i <= end; ++i) {
        QJsonObject &message = messages_[i];
        if (!ConversationRules::is_own(message, my_id_))
            continue;
        QJsonArray read_by = message.value(QStringLiteral("readBy")).toArray();
        // A repeated receipt emits nothing.
        if (read_by.contains(QJsonValue(reader)))
            continue;
        read_by.append(reader);
        // Only the mark changes: the row keeps its build and repaints its mark.
        message.insert(QStringLiteral("readBy"), read_by);
        emit mark_changed(id_of(message));
    }
}

ConversationRules::Delivery Conversation::delivery_state(const QJsonObject &message) const
{
    return ConversationRules::delivery_state(message, my_id_, peer_id());
}

// The quote sent with the message comes first, then one made from the held original; the result is
// empty when there is neither.
QJsonObject Conversation::quote_for(const QJsonObject &message) const
{
    const QJsonObject quote = ChatRecords::object_of(message.value(QStringLiteral("replyTo")));
    if (!quote.isEmpty())
        return quote;
    const int at = index_of(trimmed_text_of(message.value(QStringLiteral("replyToId"))));
    return at < 0 ? QJsonObject() : ConversationRules::quote_snapshot(messages_.at(at));
}

// The message stays in the list; it just can no longer be matched by text and photo in
// _take_echo().
void Conversation::forget_echo(const QString &local_id)
{
    echoes_.removeIf([&](const Echo &echo) { return echo.local_id == local_id; });
}

// The record keeps its position and the list is not sorted again, so the index stays valid.
bool Conversation::update(const QJsonObject &message)
{
    const QString id = id_of(message);
    const int at = index_of(id);
    if (at < 0)
        return false;
    messages_[at] = message;
    _touch(id);
    emit row_changed(id);
    return true;
}

// --- deleting and hiding ---------------------------------------------------------------------

bool Conversation::apply_deleted(const QString &id, const QJsonObject &payload, const QString &deleted_at)
{
    const int at = index_of(id);
    if (at < 0)
        return false;
    QJsonObject message = messages_.at(at);
    for (auto it = payload.begin(); it != payload.end(); ++it)
        message.insert(it.key(), it.value());
    // Set after the payload is copied in, so that nothing in it can change the id or bring the
    // text back.
    message.insert(QStringLiteral("id"), id);
    message.insert(QStringLiteral("text"), QString());
    message.insert(QStringLiteral("deleted"), true);
    // A time already in the payload or the record wins over the one passed in.
    if (trimmed_text_of(message.value(QStringLiteral("deletedAt"))).isEmpty())
        message.insert(QStringLiteral("deletedAt"), deleted_at);
    messages_[at] = message;
    _touch(id);
    emit row_changed(id);
    return true;
}

// Unlike a read receipt, this marks the one message and none before it.
void Conversation::mark_delivered_to(const QString &user_id, const QString &message_id)
{
    const QString user = user_id.trimmed();
    const int at = index_of(message_id);
    if (user.isEmpty() || at < 0)
        return;
    QJsonObject &message = messages_[at];
    QJsonArray delivered = message.value(QStringLiteral("deliveredTo")).toArray();
    if (delivered.contains(QJsonValue(user)))
        return;
    delivered.append(user);
    message.insert(QStringLiteral("deliveredTo"), delivered);
    emit mark_changed(message_id);
}
