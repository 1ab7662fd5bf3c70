#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The fake school's whole state, in memory: its users and how each signs in, the tokens handed
// out, the chats and their messages, each user's notification inbox and devices, and room for
// the data of the subsystems still to come. The route files answer from it and change it; the
// tests' fixtures and the demo run fill it, so both see one school that speaks one way.
class SchoolModel {
public:
    struct Account {
        QString login;
        QString password;
        QJsonObject user; // the user record of the replies; `id` names the user everywhere else
        QJsonObject permissions;
        // The second factor: the authenticator app's code and the recovery codes, both in the
        // form the app sends them (recovery codes upper-cased, without hyphens). Empty: none.
        QString app_code;
        QStringList recovery_codes;
    };

    struct Chat {
        QString id;
        QStringList members; // user ids, two for a direct chat
        QList<QJsonObject> messages; // oldest first
    };

    // --- Users and sign-in -------------------------------------------------------------------
    void add_account(Account account);
    // A user who only appears in records (a chat peer) and never signs in here.
    void add_user(const QJsonObject &user);
    // Takes a user away with their account, tokens aside (they stop finding a user).
    void remove_user(const QString &user_id);
    const Account *account(const QString &login) const;
    const Account *account_of_user(const QString &user_id) const;
    QJsonObject user(const QString &user_id) const { return users_.value(user_id); }
    bool has_user(const QString &user_id) const { return users_.contains(user_id); }
    QStringList user_ids() const { return user_order_; } // in the order they were added

    // One-time codes, expired ones and QR payloads, each standing for the login it signs in.
    void add_one_time_code(const QString &code, const QString &login) { codes_.insert(code, login); }
    void add_expired_code(const QString &code) { expired_codes_.append(code); }
    void add_qr_payload(const QString &payload, const QString &login) { qr_payloads_.insert(payload, login); }
    QString login_of_code(const QString &code) const { return codes_.value(code); }
    bool code_expired(const QString &code) const { return expired_codes_.contains(code); }
    QString login_of_qr(const QString &payload) const { return qr_payloads_.value(payload); }

    // --- Tokens -------------------------------------------------------------------------------
    // A fresh token pair for an account, with its user and permissions: the sign-in reply.
    QJsonObject issue_tokens(const QString &login);
    // Lets a token the test made up stand for a user, as if the server had issued it.
    void admit_token(const QString &access_token, const QString &user_id);
    QString user_of_token(const QString &access_token) const { return access_tokens_.value(access_token); }
    // The user of an "Authorization: Bearer …" header; empty for anything else.
    QString user_of_bearer(const QByteArray &authorization) const;
    // Spends a refresh token: the login it was issued for, empty when it is unknown or spent.
    QString spend_refresh_token(const QString &refresh_token) { return refresh_tokens_.take(refresh_token); }
    void revoke(const QString &access_token) { access_tokens_.remove(access_token); }

    // --- Chats --------------------------------------------------------------------------------
    // A direct chat of two users; an empty id gets one made up. Messages are (sender id, text)
    // pairs, oldest first, spread over the last minutes and read by nobody.
    QString add_chat(const QString &first, const QString &second,
                     const QList<std::pair<QString, QString>> &messages = {}, const QString &id = {});
    // A message record stored as it is, for tests that need a page of a given shape.
    void add_message(const QString &chat_id, const QJsonObject &message);
    // The chat is gone, as after a server restart that lost it or a delete by the other side.
    void remove_chat(const QString &chat_id);
    // A chat a user takes part in; null otherwise.
    Chat *chat_of(const QString &chat_id, const QString &user_id);
    bool has_chat(const QString &chat_id) const { return chats_.contains(chat_id); }
    QList<QJsonObject> messages(const QString &chat_id) const { return chats_.value(chat_id).messages; }
    QList<const Chat *> chats_of_user(const QString &user_id) const; // newest conversation first
    QString direct_chat(const QString &first, const QString &second) const;
    // The direct chat of two users, made when they have none.
    QString open_direct(const QString &user_id, const QString &peer_id);

    // A message written by a user, checked as the server checks it: empty when refused, with
    // the reason in `error`.
    QJsonObject write_message(Chat &chat, const QString &sender, const QJsonObject &fields, QString *error);
    // Marks the messages up to `message_id` (all when empty) read by `reader`, as reading one
    // reads everything before it. False when `message_id` is not in the chat; else the id of
    // the last message reached.
    std::pair<bool, QString> mark_read(Chat &chat, const QString &reader, const QString &message_id);
    // Marks one message delivered to a user; false when the chat holds no such message from
    // another user.
    bool mark_delivered(Chat &chat, const QString &user_id, const QString &message_id);
    // Every read and delivered mark that reached the server over REST: (chat id, message id).
    QList<std::pair<QString, QString>> read_marks;
    QList<std::pair<QString, QString>> delivered_marks;
    // A server of an older release: the clear and bulk-delete calls answer this status (404,
    // 405, 501) instead of being served; 0 serves them.
    int chat_bulk_status = 0;
    // Single deletes of these message ids are refused as past the edit window.
    QStringList chat_refused_deletes;

    // The records of the replies, as `viewer` sees them.
    QJsonObject chat_record(const Chat &chat, const QString &viewer) const;
    QJsonObject peer_record(const QString &user_id) const;

    // Presence: how many chat sockets a user has open, and when the last one closed.
    void socket_opened(const QString &user_id) { ++open_sockets_[user_id]; }
    void socket_closed(const QString &user_id);
    bool online(const QString &user_id) const { return open_sockets_.value(user_id) > 0; }
    QString last_seen(const QString &user_id) const { return last_seen_.value(user_id); }
    // When a user who has no socket open was last seen (ISO 8601 UTC), for demo and test data.
    void set_last_seen(const QString &user_id, const QString &iso) { last_seen_.insert(user_id, iso); }

    // --- Notifications ------------------------------------------------------------------------
    // Appends an item to a user's inbox; the id is made up when the item has none.
    QJsonObject add_notification(const QString &user_id, QJsonObject item);
    QJsonArray inbox(const QString &user_id) const { return inboxes_.value(user_id); }
    QJsonArray &inbox_of(const QString &user_id) { return inboxes_[user_id]; }
    QHash<QString, QString> device_tokens; // push token -> user id
    int devices_of(const QString &user_id) const;

    // --- Subsystems still to come -------------------------------------------------------------
    // Their route files keep what they serve here, beside everything above.
    QJsonArray lesson_slots;
    QJsonArray materials;
    QJsonArray schedule_items; // the lessons of the content sections, beside their materials
    QJsonArray tickets;
    // The schools the help section lists, and the applications sent to them, oldest first.
    QJsonArray schools;
    QJsonArray applications;

    // The second factor as the security screen manages it, per user. A user's entry is made
    // from the account's sign-in factor the first time it is asked for.
    struct TwoFactor {
        bool enabled = false;
        QString secret; // Base32; empty while the factor is off or came with the account
        QString fixed_code; // the account's own authenticator code, when it came with one
        QStringList recovery_codes; // upper-cased, without hyphens
        QString pending_secret; // the setup not yet confirmed
        QStringList pending_codes;
    };
    TwoFactor &two_factor_of(const QString &user_id);
    // The school's sign-in and security events, newest first.
    QJsonArray login_audit;

    // ISO 8601 UTC time as the server writes it.
    static QString now_text();

private:
    QHash<QString, Account> accounts_; // by login
    QHash<QString, QString> login_of_user_;
    QHash<QString, QJsonObject> users_; // by user id
    QStringList user_order_;
    QHash<QString, QString> codes_;
    QStringList expired_codes_;
    QHash<QString, QString> qr_payloads_;
    QHash<QString, QString> access_tokens_; // token -> user id
    QHash<QString, QString> refresh_tokens_; // token -> login
    QHash<QString, Chat> chats_;
    QStringList chat_order_;
    QHash<QString, int> open_sockets_;
    QHash<QString, QString> last_seen_;
    QHash<QString, QJsonArray> inboxes_;
    QHash<QString, TwoFactor> two_factor_;
    int next_chat_ = 1;
    int next_message_ = 1;
    int next_notification_ = 1;
};
