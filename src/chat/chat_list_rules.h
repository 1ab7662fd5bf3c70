#pragma once

#include "services/api_outcome.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QString>

// One chat of the list as its row shows it, read once from the server's record.
struct ChatRow {
    QString chat_id; // "" when the record has none: shown, never opened
    QString peer_id;
    QString title; // the peer's name and role
    QString preview; // the last message, trimmed; "" for none (a photo alone)
    QString time; // the last message's local "HH:mm"; "" for none
    QString haystack; // what the search field looks in, lower-cased
    int unread = 0;
    bool online = false;
    QString last_seen;
};

// One person of the peers layer.
struct PeerRow {
    QString peer_id;
    QString chat_id; // the direct chat already held with them; "" for none
    QString title;
};

// The last press on a row: a release on the same row, near it and soon after is a tap.
struct TapPress {
    QString key; // "" when nothing is pressed
    QPointF pos;
    qint64 ms = 0;
};

// The chat list's pure rules: reading the records, the search, the error texts and the taps.
namespace ChatListRules {

inline constexpr double TAP_SLOP = 18.0; // UI px a finger may move in a tap
inline constexpr qint64 TAP_MS = 700;
inline constexpr qint64 RELOAD_DELAY_MS = 500;

// "ученик", "преподаватель теории", "инструктор", "администратор", "суперадмин"; "" for others.
QString role_word(const QString &role, const QString &teacher_kind);
// "Имя (роль)", "Собеседник" for a blank name, the name alone for a role without a word.
QString peer_title(const QJsonObject &peer);
// An id from a record: trimmed; null, a non-text and "<null>" give "".
QString id_of(const QJsonValue &value);
ChatRow chat_row(const QJsonObject &chat);
PeerRow peer_row(const QJsonObject &peer);
// The search text as it is matched: trimmed and lower-cased (Cyrillic too).
QString query_of(const QString &filter);
bool matches(const ChatRow &row, const QString &query);
// The text shown for a failed call.
QString error_text(const ApiOutcome &outcome);
// A socket error after which the list reloads rather than saying so.
bool reloads_on_error(const QString &code);
// The direct chat is gone: "NOT_FOUND" in any case, or status 404.
bool is_not_found(const ApiOutcome &outcome);
QString unread_chip(int unread);
QString chat_key(const QString &chat_id);
QString peer_key(const QString &peer_id);
// Whether a release ends a tap begun by `press`.
bool is_tap(const TapPress &press, const QString &key, const QPointF &pos, qint64 ms);

} // namespace ChatListRules
