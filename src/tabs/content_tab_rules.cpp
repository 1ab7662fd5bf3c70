/*
 * Turns what a user types into checked fields and JSON for the server, and turns server records
 * into the texts that cards and messages show. A form's text travels as a Fields map:
 * check_material or check_lesson names the first broken rule, material_payload or lesson_payload
 * trims and assembles the JSON, and edit_payload completes it for an edit. Dates and times go
 * inward through parse_date and parse_time and outward through date_field and time_field.
 * material_card and lesson_card read a record into a Card of plain texts. No function keeps state
 * between calls, but lesson_payload gives real times only for fields that check_lesson accepts.
 */
#include "tabs/content_tab_rules.h"

#include "platform/json_text.h"
#include "tabs/content_api.h"

#include <QDateTime>
#include <QUrl>

namespace ContentTabRules {

namespace {

// A key the map lacks reads as an empty string, so a missing field and a blank one count the same
// in the checks and payloads.
QString trimmed(const Fields &fields, const char *key)
{
    return fields.value(QLatin1String(key)).trimmed();
}

// A whole number of digits only, as the forms read each part of a date or a time.
std::optional<int> int_of(const QString &text)
{
    const QString part = text.trimmed();
    // Nine digits fit an int (999999999 is below 2147483647). Without the limit an overflowing
    // part would make toInt return 0, and an absurd minute would pass as :00.
    if (part.isEmpty() || part.size() > 9)
        return std::nullopt;
    for (const QChar c : part) {
        // Compared with '0' to '9' because QChar::isDigit also accepts digits of other scripts.
        // Signs are refused too, so a result is zero or more and parse_time needs to test only the
        // upper bounds.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return part.toInt();
}

// Both halves must read, or the result is empty; lesson_payload sends that empty text on, so
// callers check the four fields first.
QString iso_of(const QString &date_text, const QString &time_text)
{
    const std::optional<QDate> date = parse_date(date_text);
    const std::optional<QTime> time = parse_time(time_text);
    if (!date || !time)
        return QString();
    return ContentRecords::iso_text(*date, *time);
}

// The key must not be empty: FormCheck::ok() takes an empty field as a passed check.
FormCheck broken(const char *field, const QString &message)
{
    return FormCheck{QString::fromLatin1(field), message};
}

} // namespace

bool can_edit(bool logged_in, const QString &role)
{
    // The role must match an entry of EDIT_ROLES exactly, case included: "Teacher" gives no right
    // to edit.
    return logged_in && EDIT_ROLES.contains(role);
}

QString peer_id(bool logged_in, const QString &role, const QJsonObject &user, const QString &field)
{
    if (!logged_in || role != QLatin1String("student") || field.isEmpty())
        return QString();
    return json_text(user.value(field), JsonText::ID);
}

QString owner_id(const QJsonObject &user)
{
    return json_text(user.value(QStringLiteral("id")), JsonText::ID);
}

QString body_preview(const QString &body)
{
    const QString text = body.trimmed();
    // Counted in characters: a cut through a surrogate pair would show half a character.
    qsizetype end = 0;
    // Each pass takes one character, two units for a complete surrogate pair and one for anything
    // else, a lone surrogate included. With 601 emoji (1202 units) the loop stops at 1200, after
    // 600 of them; `end` never passes the text's size.
    for (int count = 0; count < BODY_PREVIEW && end < text.size(); ++count)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    // Reaching the end means nothing was cut, so a text of exactly BODY_PREVIEW characters gets no
    // ellipsis.
    if (end >= text.size())
        return text;
    return text.left(end) + QStringLiteral("…");
}

bool openable_link(const QString &url)
{
    // StrictMode refuses a malformed address instead of repairing it as the tolerant mode does.
    // Being valid is not enough: a `tel:` link parses, then fails on its scheme below.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty();
}

// Reads "07.05.2024" day first and "2024-05-07" year first; the separator alone decides the order.
// One-digit days and months are accepted, and spaces around a part are ignored.
std::optional<QDate> parse_date(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    QStringList parts;
    bool day_first = false;
    // An index above 0 demands something before the separator, so ".05.2024" finds no form here.
    // The dot is tried first: a text with both signs is split at the dots, and int_of then refuses
    // the part holding the dash.
    if (value.indexOf(QLatin1Char('.')) > 0) {
        parts = value.split(QLatin1Char('.'));
        day_first = true;
    } else if (value.indexOf(QLatin1Char('-')) > 0) {
        parts = value.split(QLatin1Char('-'));
    } else {
        return std::nullopt;
    }
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<int> first = int_of(parts.at(0));
    const std::optional<int> month = int_of(parts.at(1));
    const std::optional<int> last = int_of(parts.at(2));
    if (!first || !month || !last)
        return std::nullopt;
    const int year = day_first ? *last : *first;
    const int day = day_first ? *first : *last;
    // The range also turns away two-digit years: "07.05.24" gives year 24 and no date.
    if (year < 2000 || year > 2100 || *month < 1 || *month > 12 || day < 1)
        return std::nullopt;
    const QDate date(year, *month, day);
    if (!date.isValid())
        return std::nullopt; // past the month's length, 29 February outside a leap year included
    return date;
}

// Accepts "9:30" and "9.30" alike, both giving 09:30. Hour and minute are required; parts after
// them, such as seconds, are not read.
std::optional<QTime> parse_time(const QString &text)
{
    QString value = text.trimmed();
    value.replace(QLatin1Char('.'), QLatin1Char(':'));
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    const std::optional<int> hour = int_of(parts.at(0));
    const std::optional<int> minute = int_of(parts.at(1));
    if (!hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    return QTime(*hour, *minute);
}

QString date_field(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString time_field(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

// Each end is filled on its own: a missing end follows whatever start was settled on, read or
// default, so the start must be worked out first.
LessonTimes lesson_times(const QString &starts_at, const QString &ends_at, const QDateTime &now_local)
{
    // Wall-clock values throughout: the zone-free reading keeps the digits as they stand.
    QDateTime start;
    // With no start and a clock at 14:20, the hour is cut to 14:00 and 3600 seconds are added:
    // 15:00, and the end becomes 16:30. At 23:40 the sum is 00:00 of the next day, which is why
    // date and time are added up together.
    if (const std::optional<QDateTime> read = ContentRecords::iso_parts(starts_at))
        start = QDateTime(read->date(), read->time(), Qt::UTC);
    else
        start = QDateTime(now_local.date(), QTime(now_local.time().hour(), 0), Qt::UTC).addSecs(3600);
    QDateTime end;
    if (const std::optional<QDateTime> read = ContentRecords::iso_parts(ends_at))
        end = QDateTime(read->date(), read->time(), Qt::UTC);
    else
        end = start.addSecs(LESSON_MINUTES * 60);
    return LessonTimes{date_field(start.date()), time_field(start.time()), date_field(end.date()),
                       time_field(end.time())};
}

QJsonObject material_payload(const Fields &fields)
{
    QJsonObject payload{{QStringLiteral("title"), trimmed(fields, "title")},
                        {QStringLiteral("summary"), trimmed(fields, "summary")},
                        {QStringLiteral("body"), trimmed(fields, "body")}};
    const QString url = trimmed(fields, "url");
    if (!url.isEmpty())
        payload.insert(QStringLiteral("url"), url);
    return payload;
}

QJsonObject lesson_payload(const Fields &fields)
{
    // The dates and times go in untrimmed, as the parsers trim for themselves.
    QJsonObject payload{{QStringLiteral("title"), trimmed(fields, "title")},
                        {QStringLiteral("startsAt"), iso_of(fields.value("start_date"), fields.value("start_time"))},
                        {QStringLiteral("endsAt"), iso_of(fields.value("end_date"), fields.value("end_time"))}};
    const QString place = trimmed(fields, "place");
    if (!place.isEmpty())
        payload.insert(QStringLiteral("place"), place);
    return payload;
}

QJsonObject edit_payload(QJsonObject payload, const QString &optional_key)
{
    // A value already there is kept. A material with a cleared link comes from material_payload
    // without `url`, and leaves here with `url` set to "". The payload is taken by value, so the
    // caller's object stays as it was.
    if (!payload.contains(optional_key))
        payload.insert(optional_key, QString());
    return payload;
}

// The order of the tests decides which field is marked when several are wrong. Lengths are those
// of the trimmed texts, the same ones material_payload sends.
FormCheck check_material(const Fields &fields)
{
    using namespace ContentRecords;
    const QString title = trimmed(fields, "title");
    const QString url = trimmed(fields, "url");
    if (title.isEmpty())
        return broken("title", QStringLiteral("Введите название материала"));
    // size() counts UTF-16 units, so an emoji uses up two of the allowed length, unlike in
    // body_preview where it counts as one.
    if (title.size() > TITLE_MAX)
        return broken("title", QStringLiteral("Название длиннее %1 символов").arg(TITLE_MAX));
    if (trimmed(fields, "summary").size() > SUMMARY_MAX)
        return broken("summary", QStringLiteral("Описание длиннее %1 символов").arg(SUMMARY_MAX));
    if (trimmed(fields, "body").size() > BODY_MAX)
        return broken("body", QStringLiteral("Текст материала слишком длинный"));
    if (url.size() > URL_MAX)
        return broken("url", QStringLiteral("Ссылка длиннее %1 символов").arg(URL_MAX));
    if (!url.isEmpty() && !url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return broken("url", QStringLiteral("Ссылка должна начинаться с http:// или https://"));
    return {};
}

FormCheck check_lesson(const Fields &fields)
{
    using namespace ContentRecords;
    const QString title = trimmed(fields, "title");
    if (title.isEmpty())
        return broken("title", QStringLiteral("Введите название занятия"));
    if (title.size() > TITLE_MAX)
        return broken("title", QStringLiteral("Название длиннее %1 символов").arg(TITLE_MAX));
    if (!parse_date(fields.value("start_date")))
        return broken("start_date", QStringLiteral("Дата начала в формате дд.мм.гггг"));
    if (!parse_time(fields.value("start_time")))
        return broken("start_time", QStringLiteral("Время начала в формате чч:мм"));
    if (!parse_date(fields.value("end_date")))
        return broken("end_date", QStringLiteral("Дата окончания в формате дд.мм.гггг"));
    if (!parse_time(fields.value("end_time")))
        return broken("end_time", QStringLiteral("Время окончания в формате чч:мм"));
    // Built only after all four fields have parsed. Earlier, unread times would be two empty
    // texts, which compare as equal and would put the blame on the end time.
    const QJsonObject payload = lesson_payload(fields);
    // Texts are compared, not times, so this relies on iso_text writing the larger units first at
    // a fixed width. Equal times are refused as well: a lesson from 10:00 to 10:00 breaks the
    // rule.
    if (payload.value("endsAt").toString() <= payload.value("startsAt").toString())
        return broken("end_time", QStringLiteral("Время окончания должно быть позже начала"));
    if (trimmed(fields, "place").size() > PLACE_MAX)
        return broken("place", QStringLiteral("Место длиннее %1 символов").arg(PLACE_MAX));
    return {};
}

QString dropped_change_text(const QJsonObject &change, const QJsonValue &error)
{
    const QString kind = change.value(QStringLiteral("kind")).toString().trimmed();
    // The verb comes from the start of `kind` and the noun from its end, independently:
    // "edit_schedule" gives «изменить занятие». A kind that matches neither list still yields a
    // readable sentence, «сохранить запись».
    const QString verb = kind.startsWith(QLatin1String("delete_")) ? QStringLiteral("удалить")
        : kind.startsWith(QLatin1String("edit_"))                  ? QStringLiteral("изменить")
        : kind.startsWith(QLatin1String("create_"))                ? QStringLiteral("добавить")
                                                                   : QStringLiteral("сохранить");
    const QString noun = kind.endsWith(QLatin1String("_material")) ? QStringLiteral("материал")
        : kind.endsWith(QLatin1String("_schedule"))                ? QStringLiteral("занятие")
                                                                   : QStringLiteral("запись");
    const QString message = ContentReplies::error_text(error);
    const QString title =
        change.value(QStringLiteral("payload")).toObject().value(QStringLiteral("title")).toString().trimmed();
    if (title.isEmpty())
        return QStringLiteral("Не удалось %1 %2: %3").arg(verb, noun, message);
    // One arg call with all four texts fills the places in a single pass. Chained calls would
    // search the inserted title again, and a title containing "%4" would swallow the message.
    return QStringLiteral("Не удалось %1 %2 «%3»: %4").arg(verb, noun, title, message);
}

} // namespace ContentTabRules

namespace ContentTabRules {

namespace {

// As the kit shows a server value: anything has a text, the server's "<null>" is nothing.
QString shown(const QJsonObject &item, const char *key)
{
    return json_text(item.value(QLatin1String(key)), JsonText::DISPLAY);
}

QString trimmed_field(const QJsonObject &item, const char *key)
{
    return shown(item, key).trimmed();
}

CardTone tone_of(ContentRecords::ChipTone tone)
{
    // There is no default branch, so a compiler can warn when ChipTone gains a value; until it is
    // handled, such a value falls through to Muted.
    switch (tone) {
    case ContentRecords::ChipTone::Accent:
        return CardTone::Accent;
    case ContentRecords::ChipTone::Success:
        return CardTone::Success;
    case ContentRecords::ChipTone::Danger:
        return CardTone::Danger;
    case ContentRecords::ChipTone::Muted:
        break;
    }
    return CardTone::Muted;
}

void add_pending_chip(Card &card, const QJsonObject &item)
{
    // toBool gives false for a missing key and for anything but a JSON boolean, so those records
    // get no chip.
    if (item.value(QStringLiteral("pending")).toBool())
        card.chips.append({QStringLiteral("не отправлено"), CardTone::Warning, QStringLiteral("PendingChip")});
}

} // namespace

QString not_kept_text(int file_error)
{
    return QStringLiteral("Не сохранено: изменение не удалось записать на устройство (код %1). "
                          "Проверьте свободное место и попробуйте ещё раз")
        .arg(file_error);
}

Card material_card(const QJsonObject &material)
{
    Card card;
    card.title = ContentRecords::material_title(material);
    add_pending_chip(card, material);
    card.summary = trimmed_field(material, "summary");
    card.body = body_preview(shown(material, "body"));
    // An empty result leaves card.updated empty, so the card never carries the caption
    // «Обновлено:» with nothing after it.
    const QString updated = ContentRecords::format_iso(shown(material, "updatedAt"));
    if (!updated.isEmpty())
        card.updated = QStringLiteral("Обновлено: %1").arg(updated);
    card.link = trimmed_field(material, "url");
    return card;
}

Card lesson_card(const QJsonObject &item)
{
    Card card;
    card.title = ContentRecords::lesson_title(item);
    const ContentRecords::StatusChip status = ContentRecords::status_chip(item.value(QStringLiteral("status")));
    if (status.shown)
        card.chips.append({status.text, tone_of(status.tone), QStringLiteral("StatusChip")});
    // Added after the status, so the chip for an unsent change comes last in the list.
    add_pending_chip(card, item);
    QStringList parts;
    const QString when = ContentRecords::format_when(shown(item, "startsAt"), shown(item, "endsAt"));
    // Empty parts are left out before joining, so no separator is left dangling: without a place
    // the line is the time, " · " and the teacher.
    for (const QString &part : {when, trimmed_field(item, "place"), trimmed_field(item, "teacherName")}) {
        if (!part.isEmpty())
            parts << part;
    }
    card.detail = parts.join(QStringLiteral(" · "));
    return card;
}

} // namespace ContentTabRules
