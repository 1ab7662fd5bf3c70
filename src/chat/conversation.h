#pragma once

#include "chat/conversation_rules.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// The open chat's messages as the window holds them: in order (time, then id), each id once,
// none that the user hid, the user's own echoes until the server's copies take their place,
// and the delivery marks. It tells the list what to redraw: everything, one appended row, one
// row or one mark.
class Conversation : public QObject {
    Q_OBJECT
public:
    // A message the user sent that the server has not yet confirmed.
    struct Echo {
        QString local_id;
        QString text;
        QString image_url;
    };

    explicit Conversation(QObject *parent = nullptr);

    void set_my_id(const QString &id) { my_id_ = id.trimmed(); }
    QString my_id() const { return my_id_; }
    // The other participant: the peer record's id when the window holds one, else the first
    // other sender seen. Marks follow it.
    void set_peer_record_id(const QString &id) { peer_record_id_ = id.trimmed(); }
    QString peer_record_id() const { return peer_record_id_; }
    QString noted_peer_id() const { return peer_id_; }
    void set_noted_peer_id(const QString &id) { peer_id_ = id.trimmed(); }
    QString peer_id() const { return peer_record_id_.isEmpty() ? peer_id_ : peer_record_id_; }
    // The first other sender becomes the peer when none is known yet.
    void note_peer(const QString &user_id);

    // Messages hidden for the user on this device are never held.
    void set_hidden(const QSet<QString> &ids) { hidden_ = ids; }
    bool is_hidden(const QString &id) const { return hidden_.contains(id); }

    // Forgets the messages, their ids, the echoes and the mark of older pages.
    void clear();
    const QList<QJsonObject> &messages() const { return messages_; }
    int size() const { return int(messages_.size()); }
    bool is_empty() const { return messages_.isEmpty(); }
    bool has_more() const { return has_more_; }
    void set_has_more(bool more) { has_more_ = more; }
    // -1 when the id is empty or not held.
    int index_of(const QString &id) const;
    bool holds(const QString &id) const { return !id.isEmpty() && ids_.contains(id); }
    QString oldest_id() const;
    QString newest_id() const;

    // Moves on whenever the held message with that id is added or changed, so a list can tell
    // a row that needs building again from one that does not without comparing the records.
    quint64 revision_of(const QString &id) const;
    // The latest revision given to any message.
    quint64 revision() const { return revision_; }

    void add_echo(const Echo &echo) { echoes_.append(echo); }
    const QList<Echo> &echoes() const { return echoes_; }
    // The server's copy of the echo came by another road: no page may match it again.
    void forget_echo(const QString &local_id);

    // A held message changed in place (an edit, a deletion): its row is built again. False
    // when no message with that id is held.
    bool update(const QJsonObject &message);
    // The peer's device has the message; only its mark is redrawn.
    void mark_delivered_to(const QString &user_id, const QString &message_id);

    // A page from the server: what is not yet held is added, an own message takes the place
    // of its pending echo, and the list is put in order. The list is then drawn anew.
    void merge(const QJsonArray &incoming);
    // One live message at its sorted place; false when it was not added (no id, held, hidden).
    bool append(const QJsonObject &message);
    // The server's copy of an echo takes the echo's place.
    void replace_local(const QString &local_id, const QJsonObject &server_message);
    void remove(const QString &id);
    // The echo will never reach the server: its row says so in place of a mark.
    void mark_failed(const QString &local_id);
    // A read by the peer reads every own message up to that one (the newest with an empty id).
    void mark_read_by_peer(const QString &user_id, const QString &message_id);

    // --- deleting and hiding ---
    const QSet<QString> &hidden() const { return hidden_; }
    // The held copy is marked deleted for everyone: the payload's keys over it, no text, and
    // `deletedAt` (when it has none). False when the message is not held.
    bool apply_deleted(const QString &id, const QJsonObject &payload, const QString &deleted_at);

    ConversationRules::Delivery delivery_state(const QJsonObject &message) const;
    // The quote a bubble shows: the message's own `replyTo`, else a snapshot of the loaded
    // message its `replyToId` names; {} for none.
    QJsonObject quote_for(const QJsonObject &message) const;

signals:
    // The whole list is to be drawn anew.
    void reset();
    // One message was added; the list puts its row at the bottom until the next full draw.
    void appended(const QJsonObject &message);
    // One row's look changed (its content, or only its delivery mark).
    void row_changed(const QString &id);
    void mark_changed(const QString &id);

private:
    // Puts the list in order; the first `held` messages were in order before.
    void _sort(qsizetype held);
    int _take_echo(const QJsonObject &message);
    void _touch(const QString &id);

    QString my_id_;
    QString peer_record_id_;
    QString peer_id_;
    QList<QJsonObject> messages_;
    // Positions by id, made again on the first look-up after the list changed.
    mutable QHash<QString, int> index_;
    mutable bool index_dirty_ = true;
    QSet<QString> ids_;
    QHash<QString, quint64> revisions_;
    quint64 revision_ = 0;
    QSet<QString> hidden_;
    QList<Echo> echoes_;
    bool has_more_ = false;
};
