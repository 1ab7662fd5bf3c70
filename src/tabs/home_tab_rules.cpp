/*
 * Turns raw JSON records into the entries, texts and export rows of the dashboard, with no clock,
 * network or widget of its own. Slots carry a wall-clock date and time and schedule items an ISO
 * date-time, so slot_start and read_iso first bring both to seconds since the epoch. Filtering and
 * sorting of lessons work on those seconds, and local_of takes them back to the device's clock for
 * labels and dates. An unreadable time travels as nullopt, and the callers skip such a record.
 */
#include "tabs/home_tab_rules.h"

#include "platform/json_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace HomeTabRules {

namespace {

// As the kit shows a value: the fallback for a missing or null field only.
QString text(const QJsonObject &record, const char *key, const QString &fallback = {})
{
    return json_field(record, key, JsonText::DISPLAY, fallback);
}

// YYYY-MM-DDTHH:MM:SS of the first 19 characters, read as UTC.
std::optional<qint64> read_utc_19(const QString &text)
{
    if (text.size() < 19)
        return std::nullopt;
    // Whatever follows the seconds is dropped, so "2024-05-01T09:30:00.250" reads as 09:30:00.
    const QString cut = text.left(19);
    if (cut.at(10) != QLatin1Char('T'))
        return std::nullopt;
    const QDate date = QDate::fromString(cut.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(cut.mid(11), QStringLiteral("HH:mm:ss"));
    // Catches text of the right shape that names no real moment, such as 30 February or 25:00:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// The shifted moment is labelled UTC so that date() and time() give the device's wall clock
// whatever zone the system is set to. 1700000000 is 22:13:20 UTC on 2023-11-14; with an offset of
// 10800 the result shows 01:13:20 on 2023-11-15. It is for reading fields only: turned back into
// epoch seconds it would be off by the offset.
QDateTime local_of(qint64 unix_seconds, int offset_seconds)
{
    return QDateTime::fromSecsSinceEpoch(unix_seconds + offset_seconds, Qt::UTC);
}

} // namespace

// The zone is cut off and kept as an offset, the rest is read as if it were UTC, and the offset is
// taken away at the end. "2024-05-01T12:00:00+03:00" gives 12:00 and 10800 seconds, so 09:00 UTC.
// A text without a zone counts as UTC.
std::optional<qint64> read_iso(const QString &raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qint64 offset = 0;
    if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z'))) {
        text.chop(1);
    } else if (text.indexOf(QLatin1Char('T')) > 0) {
        const qsizetype t = text.indexOf(QLatin1Char('T'));
        // The search begins after the "T", since the dashes of the date would otherwise pass for a
        // minus sign.
        qsizetype sign = text.indexOf(QLatin1Char('+'), t + 1);
        if (sign < 0)
            sign = text.indexOf(QLatin1Char('-'), t + 1);
        if (sign >= 0) {
            // Two spellings are accepted, "03:00" or "3:00" in groups 1 and 2, and "0300" in
            // groups 3 and 4. An empty group 1 in a match therefore means the form without a
            // colon.
            static const QRegularExpression zone(QStringLiteral("^(\\d{1,2}):(\\d{2})$|^(\\d{2})(\\d{2})$"));
            const QRegularExpressionMatch match = zone.match(text.mid(sign + 1));
            if (match.hasMatch()) {
                const bool colon = !match.captured(1).isEmpty();
                const int hours = match.captured(colon ? 1 : 3).toInt();
                const int minutes = match.captured(colon ? 2 : 4).toInt();
                offset = (hours * 3600 + minutes * 60) * (text.at(sign) == QLatin1Char('-') ? -1 : 1);
            }
            text.truncate(sign);
        }
    }
    const std::optional<qint64> utc = read_utc_19(text);
    if (!utc)
        return std::nullopt;
    // Zones east of UTC are ahead, so their offset is subtracted. For "-05:30" the offset is
    // -19800, and 12:00 there becomes 17:30 UTC.
    return *utc - offset;
}

std::optional<qint64> slot_start(const QJsonObject &slot, int offset_seconds)
{
    const QString date = text(slot, "date").trimmed();
    QString time = text(slot, "time").trimmed();
    if (date.isEmpty())
        return std::nullopt;
    // Brings "09:30" to the HH:MM:SS that read_utc_19 needs. A slot with an empty time is placed
    // at local midnight.
    if (time.size() == 5)
        time += QStringLiteral(":00");
    else if (time.size() < 5)
        time = QStringLiteral("00:00:00");
    const std::optional<qint64> wall = read_utc_19(date + QLatin1Char('T') + time);
    if (!wall)
        return std::nullopt;
    // The digits were read as UTC although they are local, so the offset comes off: 09:30 with an
    // offset of 10800 is 06:30 UTC.
    return *wall - offset_seconds;
}

QJsonArray upcoming_entries(const QJsonArray &slot_list, const QJsonArray &schedule, qint64 now_unix,
                            int offset_seconds)
{
    static const QStringList kept = {QStringLiteral("booked"), QStringLiteral("cancel_requested"),
                                     QStringLiteral("completed")};
    QList<QJsonObject> candidates;
    QSet<QString> keys;
    // The first record with a key wins and later ones are dropped, so the order of the input
    // decides which copy is shown.
    const auto take = [&](const QString &key, const QJsonObject &entry) {
        if (keys.contains(key))
            return;
        keys.insert(key);
        candidates.append(entry);
    };
    for (const QJsonValue &value : slot_list) {
        const QJsonObject slot = value.toObject();
        const QString status = text(slot, "status");
        if (!kept.contains(status) || text(slot, "date").trimmed().isEmpty())
            continue;
        const std::optional<qint64> start = slot_start(slot, offset_seconds);
        // A lesson that starts at this very second still counts as upcoming.
        if (!start || *start < now_unix)
            continue;
        const QString id = text(slot, "id").trimmed();
        const QString title = QStringLiteral("Занятие с ") + text(slot, "teacherName", QStringLiteral("инструктором"));
        // JSON numbers are doubles, which hold whole seconds of this size exactly, so nothing is
        // lost when the value is read back.
        const QJsonObject entry{
            {"at_unix", double(*start)}, {"title", title}, {"place", "Практика"}, {"status", status}, {"id", id}};
        // Without an id, the date, time and title together tell slots apart. The "slot:" and
        // "event:" prefixes keep a slot and a schedule item with equal ids from hiding each other.
        const QString key = id.isEmpty()
            ? QStringLiteral("slot:%1|%2|%3").arg(text(slot, "date").trimmed(), text(slot, "time").trimmed(), title)
            : QStringLiteral("slot:") + id;
        take(key, entry);
    }
    for (const QJsonValue &value : schedule) {
        const QJsonObject item = value.toObject();
        const QString starts_at = text(item, "startsAt").trimmed();
        // An item without a status counts as planned, so it is shown.
        const QString status = text(item, "status", QStringLiteral("planned"));
        if (starts_at.isEmpty() || status == QLatin1String("cancelled"))
            continue;
        const std::optional<qint64> start = read_iso(starts_at);
        if (!start || *start < now_unix)
            continue;
        const QString id = text(item, "id").trimmed();
        const QString title = text(item, "title", QStringLiteral("Занятие"));
        const QString place = text(item, "place", QStringLiteral("Теория"));
        const QJsonObject entry{{"at_unix", double(*start)}, {"title", title}, {"place", place},
                                {"status", status},          {"id", id},       {"startsAt", starts_at}};
        const QString key = id.isEmpty() ? QStringLiteral("event:%1|%2|%3").arg(starts_at, title, place)
                                         : QStringLiteral("event:") + id;
        take(key, entry);
    }
    // Stable, so among lessons with the same start the slots come before the schedule items, each
    // group in the order of its input.
    std::stable_sort(candidates.begin(), candidates.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("at_unix").toDouble() < b.value("at_unix").toDouble();
    });
    QJsonArray entries;
    // The cut comes after the sort; applied earlier, it could drop the nearest lesson because it
    // stood late in a reply.
    for (qsizetype i = 0; i < candidates.size() && i < UPCOMING_LIMIT; ++i)
        entries.append(candidates.at(i));
    return entries;
}

QString status_text(const QString &status)
{
    if (status == QLatin1String("booked"))
        return QStringLiteral("записан");
    if (status == QLatin1String("cancel_requested"))
        return QStringLiteral("запрошена отмена");
    if (status == QLatin1String("completed"))
        return QStringLiteral("проведено");
    if (status == QLatin1String("planned"))
        return QStringLiteral("запланировано");
    // A status not listed above is shown as it came, so the row does not lose it.
    return status;
}

QString time_label(const QJsonValue &at_unix, qint64 now_unix, int offset_seconds)
{
    if (!at_unix.isDouble())
        return QStringLiteral("—");
    const QDateTime local = local_of(qint64(at_unix.toDouble()), offset_seconds);
    const QDate today = local_of(now_unix, offset_seconds).date();
    QString day = local.date().toString(QStringLiteral("dd.MM"));
    // Calendar dates are compared, not hours: at 23:30 a lesson at 00:15 is "Завтра", though it is
    // 45 minutes away.
    if (local.date() == today)
        day = QStringLiteral("Сегодня");
    else if (local.date() == today.addDays(1))
        day = QStringLiteral("Завтра");
    return day + QLatin1Char('\n') + local.time().toString(QStringLiteral("HH:mm"));
}

QJsonArray merge_materials(const QList<QJsonArray> &lists)
{
    QJsonArray merged;
    QSet<QString> seen;
    for (const QJsonArray &list : lists) {
        for (const QJsonValue &value : list) {
            const QString id = text(value.toObject(), "id").trimmed();
            if (!id.isEmpty()) {
                if (seen.contains(id))
                    continue;
                // Only non-empty ids are remembered; otherwise the first item without an id would
                // push out all the others.
                seen.insert(id);
            }
            merged.append(value);
        }
    }
    return merged;
}

QJsonArray latest_materials(const QJsonArray &materials)
{
    QList<QJsonValue> sorted(materials.begin(), materials.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue &a, const QJsonValue &b) {
        // Text order matches time order as long as the values share one ISO layout and zone. A
        // missing date is an empty string and sinks to the end, and the stable sort leaves ties in
        // their merged order.
        return text(a.toObject(), "updatedAt") > text(b.toObject(), "updatedAt");
    });
    QJsonArray latest;
    for (qsizetype i = 0; i < sorted.size() && i < MATERIALS_LIMIT; ++i)
        latest.append(sorted.at(i));
    return latest;
}

QString material_title(const QJsonObject &material)
{
    return text(material, "title", QStringLiteral("Материал"));
}

QString material_summary(const QJsonObject &material)
{
    return text(material, "summary", QStringLiteral("Без описания"));
}

QString material_view_text(const QJsonObject &material)
{
    // The fallbacks nest: the body, then the summary, then the fixed phrase.
    const QString body = text(material, "body", text(material, "summary", QStringLiteral("Нет содержания")));
    return material_title(material) + QStringLiteral("\n\n") + body;
}

std::pair<QString, QString> slot_window(qint64 now_unix, int offset_seconds, int days)
{
    // The day is taken from the local clock. For 1700000000 with an offset of 10800 and 14 days
    // the window is 2023-11-15 to 2023-11-29, while the UTC date would still be the 14th.
    const QDate today = local_of(now_unix, offset_seconds).date();
    return {today.toString(Qt::ISODate), today.addDays(days).toString(Qt::ISODate)};
}

QString name_line(const QJsonObject &user)
{
    return text(user, "fullName", QStringLiteral("Ученик")) + QStringLiteral(" · ") +
        text(user, "schoolName", QStringLiteral("Revudured"));
}

QString summary_line(const QJsonObject &user, int upcoming, int materials)
{
    // The material count is capped at the number of cards that can be shown, so 9 merged items
    // read as 4. The lesson count arrives already limited by upcoming_entries.
    return QStringList{name_line(user), QStringLiteral("ближайших: %1").arg(upcoming),
                       QStringLiteral("новых материалов: %1").arg(std::min(materials, MATERIALS_LIMIT))}
        .join(QStringLiteral(" · "));
}

QString status_line(int unread_chats, int failed_reads)
{
    // Unread chats come first, even when other reads have failed: that count shows the server did
    // answer.
    if (unread_chats > 0)
        return QStringLiteral("Непрочитанных чатов: %1").arg(unread_chats);
    // The caller counts failures over five reads, so up to three of them pass without a message
    // and four or five are reported as a lost connection.
    if (failed_reads >= 4)
        return QStringLiteral("Нет связи с сервером — данные не загрузились");
    return {};
}

QJsonArray export_records(const QJsonArray &slot_list, const QJsonArray &schedule, int offset_seconds)
{
    // Slots are copied whatever their status or date. Unlike upcoming_entries, this function makes
    // no comparison with the present, so past lessons are saved as well.
    QJsonArray records = slot_list;
    for (const QJsonValue &value : schedule) {
        const QJsonObject item = value.toObject();
        if (text(item, "status", QStringLiteral("planned")).trimmed() == QLatin1String("cancelled"))
            continue;
        const std::optional<qint64> start = read_iso(text(item, "startsAt"));
        if (!start)
            continue;
        // Both fields come from the shifted moment, so the date can move with the time:
        // "2024-05-01T21:30:00Z" with an offset of 10800 is saved as 2024-05-02, 00:30.
        const QDateTime local = local_of(*start, offset_seconds);
        records.append(QJsonObject{{"date", local.date().toString(Qt::ISODate)},
                                   {"time", local.time().toString(QStringLiteral("HH:mm"))},
                                   {"status", "booked"},
                                   {"title", text(item, "title", QStringLiteral("Занятие"))},
                                   {"place", text(item, "place", QStringLiteral("Теория"))},
                                   {"teacherName", text(item, "teacherName")}});
    }
    return records;
}

QString export_view(const QString &role)
{
    static const QStringList teaching = {QStringLiteral("teacher"), QStringLiteral("admin"), QStringLiteral("staff")};
    // The match is exact, case included, so an empty or unknown role gets the student view.
    return teaching.contains(role) ? QStringLiteral("teacher") : QStringLiteral("student");
}

} // namespace HomeTabRules
