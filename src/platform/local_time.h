#pragma once

#include <QDateTime>
#include <QString>

// Every moment the app shows is turned into local time here. A moment is converted by the
// zone rules in force at that moment, never by today's offset: in a zone with daylight
// saving a winter time seen in summer would otherwise be an hour off.
namespace LocalTime {

// The local wall time of a moment; invalid in, invalid out.
QDateTime of(const QDateTime &moment);
QDateTime from_unix_seconds(qint64 seconds);
QDateTime from_unix_ms(qint64 ms);
// An ISO 8601 moment from the server: "2027-07-01T10:00:00Z", with an offset ("+03:00") or
// fractions of a second. A text without a zone is read as UTC, as the server writes UTC.
// Invalid when the text is not such a moment.
QDateTime parse_iso(const QString &text);
QDateTime from_iso(const QString &text);
// The moment's offset from UTC in seconds by the rules of that moment.
int offset_at(const QDateTime &moment);
// "HH:mm" and "dd.MM.yyyy" of the local time of a moment; empty for an invalid one.
QString hh_mm(const QDateTime &moment);
QString date_text(const QDateTime &moment);

} // namespace LocalTime
