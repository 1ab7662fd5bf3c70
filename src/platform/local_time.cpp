/*
 * Builds moments from Unix counts or ISO texts and renders them as local wall time. The ISO path
 * checks the text's shape, rewrites it into a form that Qt's parser takes, and assigns UTC where
 * no zone was given; from_iso then passes the result through of(). An invalid moment stays invalid
 * on the way.
 */
#include "platform/local_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace LocalTime {

QDateTime of(const QDateTime &moment)
{
    return moment.isValid() ? moment.toLocalTime() : QDateTime();
}

QDateTime from_unix_seconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

QDateTime from_unix_ms(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

QDateTime parse_iso(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Qt reads a date alone as midnight, and a time with no date fails; neither is a moment.
    static const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|z|[+-]\d{2}(:?\d{2})?)?$)"));
    if (!shape.match(trimmed).hasMatch())
        return {};
    QString normalized = trimmed;
    // The shape check guarantees that this position exists and holds a T or a space.
    normalized[10] = QLatin1Char('T');
    if (normalized.endsWith(QLatin1Char('z')))
        normalized.back() = QLatin1Char('Z');
    // Qt accepts at most milliseconds.
    static const QRegularExpression long_fraction(QStringLiteral(R"((\.\d{3})\d+)"));
    // Extra digits are cut, not rounded: .123987 becomes .123.
    normalized.replace(long_fraction, QStringLiteral("\\1"));
    // "+0300" and "+03" as "+03:00".
    static const QRegularExpression bare_offset(QStringLiteral(R"(([+-]\d{2})(\d{2})?$)"));
    if (normalized.length() > 19) {
        // In "2027-07-01T10:00:00+0300" the match starts at 19 and captures "+03" and "00"; an
        // offset with a colon does not match.
        const auto match = bare_offset.match(normalized);
        if (match.hasMatch() && match.capturedStart() > 16) {
            const QString minutes = match.captured(2).isEmpty() ? QStringLiteral("00") : match.captured(2);
            normalized = normalized.left(match.capturedStart()) + match.captured(1) + QLatin1Char(':') + minutes;
        }
    }
    QDateTime parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return {};
    // setTimeZone keeps the clock digits and changes only the zone; toUTC() would shift them by
    // the machine's offset.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeZone(QTimeZone::utc()); // no zone given: the server's UTC
    return parsed;
}

QDateTime from_iso(const QString &text)
{
    return of(parse_iso(text));
}

int offset_at(const QDateTime &moment)
{
    // An invalid moment gives the same 0 as one in UTC.
    return moment.isValid() ? moment.toLocalTime().offsetFromUtc() : 0;
}

QString hh_mm(const QDateTime &moment)
{
    return moment.isValid() ? of(moment).toString(QStringLiteral("HH:mm")) : QString();
}

QString date_text(const QDateTime &moment)
{
    return moment.isValid() ? of(moment).toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace LocalTime
