/*
 * Turns a typed query into launcher result items by case-insensitive substring matching over
 * section keys and JSON arrays. Each kind has its own builder, which gives an empty list for a
 * query shorter than MIN_QUERY; those that read JSON also skip entries that are not objects. all()
 * joins the kinds in a fixed order and cuts the result to size. Nothing is kept between calls.
 */
#include "main/app_search.h"

#include "platform/json_text.h"
#include "services/config.h"
#include "tickets/ticket_store.h"

#include <QJsonObject>
#include <QSet>

const QString AppSearch::KIND_SECTION = QStringLiteral("section");
const QString AppSearch::KIND_STUDENT = QStringLiteral("student");
const QString AppSearch::KIND_CHAT = QStringLiteral("chat");
const QString AppSearch::KIND_TICKET = QStringLiteral("ticket");
const QString AppSearch::GLYPH_SECTION = QStringLiteral("▦");
const QString AppSearch::GLYPH_STUDENT = QStringLiteral("◍");
const QString AppSearch::GLYPH_CHAT = QStringLiteral("✉");
const QString AppSearch::GLYPH_TICKET = QStringLiteral("✓");

namespace {

QString text_of(const QJsonValue &value, const QString &fallback = {})
{
    return json_text(value, JsonText::PRECISE, fallback);
}

// A name, phone or group the server wrote: its "<null>" is nothing to show or match.
QString shown_of(const QJsonValue &value)
{
    static constexpr JsonTextOptions SHOWN{.trimmed = true, .null_text = true};
    return json_text(value, SHOWN);
}

QString digits_of(const QString &text)
{
    QString digits;
    // Digits keep their order and leading zeros: "b0-t7" gives "07".
    for (const QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

} // namespace

QString AppSearch::normalize(const QString &query)
{
    return query.trimmed().toLower();
}

bool AppSearch::is_searchable(const QString &query)
{
    // The length is counted after trimming, so " a " counts as one character and is refused.
    return normalize(query).size() >= MIN_QUERY;
}

bool AppSearch::matches(const QString &query, const QString &text)
{
    const QString q = normalize(query);
    // An empty string is contained in every text, so an empty query has to be refused here. There
    // is no minimum length at this level: a single letter can still match.
    return !q.isEmpty() && normalize(text).contains(q);
}

AppSearch::Items AppSearch::sections(const QString &query, const QStringList &section_keys)
{
    Items items;
    if (!is_searchable(query))
        return items;
    for (const QString &key : section_keys) {
        const QString title = Config::tab_title(key);
        // The key is tried as well as the title, so a section is also found by its key when the
        // title reads differently.
        if (matches(query, title) || matches(query, key))
            items.append({KIND_SECTION, key, title, QStringLiteral("Раздел"), GLYPH_SECTION});
    }
    return items;
}

AppSearch::Items AppSearch::students(const QString &query, const QJsonArray &students)
{
    Items items;
    if (!is_searchable(query))
        return items;
    for (const QJsonValue &value : students) {
        if (!value.isObject())
            continue;
        const QJsonObject student = value.toObject();
        const QString name = shown_of(student.value(QStringLiteral("fullName")));
        // The name is both the title and the only field searched. Phone and group are shown in the
        // subtitle, but typing them finds no student.
        if (name.isEmpty() || !matches(query, name))
            continue;
        QStringList parts;
        const QString phone = shown_of(student.value(QStringLiteral("phone")));
        if (!phone.isEmpty())
            parts << phone;
        const QString group = shown_of(student.value(QStringLiteral("groupId")));
        if (!group.isEmpty())
            parts << QStringLiteral("Группа %1").arg(group);
        const QJsonValue active = student.value(QStringLiteral("active"));
        // Only an explicit false marks the student; a missing or non-boolean value adds nothing.
        if (active.isBool() && !active.toBool())
            parts << QStringLiteral("Неактивен");
        const QString subtitle = parts.isEmpty() ? QStringLiteral("Ученик") : parts.join(QStringLiteral(" · "));
        items.append({KIND_STUDENT, text_of(student.value(QStringLiteral("id"))), name, subtitle, GLYPH_STUDENT});
    }
    return items;
}

AppSearch::Items AppSearch::chats(const QString &query, const QJsonArray &chats)
{
    Items items;
    if (!is_searchable(query))
        return items;
    for (const QJsonValue &value : chats) {
        if (!value.isObject())
            continue;
        const QJsonObject chat = value.toObject();
        const QJsonValue peer = chat.value(QStringLiteral("peer"));
        // A chat without a peer object gets an empty name and is dropped by the check below.
        const QString name = peer.isObject() ? shown_of(peer.toObject().value(QStringLiteral("fullName"))) : QString();
        if (name.isEmpty() || !matches(query, name))
            continue;
        items.append({KIND_CHAT, text_of(chat.value(QStringLiteral("id"))), name,
                      QStringLiteral("Чат · открыть переписку"), GLYPH_CHAT});
    }
    return items;
}

AppSearch::Items AppSearch::tickets(const QString &query, TicketStore *store)
{
    if (!store || !is_searchable(query))
        return {};
    return tickets(query, store->tickets());
}

AppSearch::Items AppSearch::tickets(const QString &query, const QJsonArray &tickets)
{
    Items items;
    if (!is_searchable(query))
        return items;
    // matches() normalizes for itself, but the digits are compared with a plain == below, which
    // needs the query already trimmed and lowercased.
    const QString q = normalize(query);
    // Holds the ids of tickets already added, not of those that failed to match, so a later entry
    // with the same id can still be a hit.
    QSet<QString> listed;
    for (const QJsonValue &value : tickets) {
        if (!value.isObject())
            continue;
        const QJsonObject ticket = value.toObject();
        const QString id = text_of(ticket.value(QStringLiteral("id")));
        // A ticket listed once already is not walked again.
        if (listed.contains(id))
            continue;
        // The id stands in for the title in the text_of call, so that a ticket without a title
        // still has something to show.
        const QString title = text_of(ticket.value(QStringLiteral("title")), id).trimmed();
        QString subtitle =
            QStringLiteral("Билет · %1").arg(text_of(ticket.value(QStringLiteral("category"))).trimmed());
        bool hit = matches(q, title) || matches(q, id);
        if (!hit) {
            const QString digits = digits_of(id);
            // The whole digit string must equal the query. For the id "b1-t2" the digits are "12",
            // so "12" finds it although the id does not contain "12"; "123" does not.
            hit = !digits.isEmpty() && digits == q;
        }
        if (!hit) {
            // Question texts are searched only when title and id have both missed. The first
            // matching question replaces the category subtitle and ends the loop, so a ticket
            // gives one item however many of its questions match.
            for (const QJsonValue &entry : ticket.value(QStringLiteral("questions")).toArray()) {
                if (!entry.isObject())
                    continue;
                const QJsonObject question = entry.toObject();
                if (!matches(q, text_of(question.value(QStringLiteral("text")))))
                    continue;
                const QString number = text_of(question.value(QStringLiteral("number")));
                subtitle = QStringLiteral("Вопрос №%1").arg(number.isEmpty() ? QStringLiteral("?") : number);
                hit = true;
                break;
            }
        }
        if (!hit)
            continue;
        listed.insert(id);
        items.append({KIND_TICKET, id, title, subtitle, GLYPH_TICKET});
    }
    return items;
}

AppSearch::Items AppSearch::all(const QString &query, const QStringList &section_keys, const QJsonArray &students,
                                const QJsonArray &chats, TicketStore *store)
{
    Items items = sections(query, section_keys);
    // The parameters students and chats hide the methods of the same names, hence the qualified
    // calls.
    items += AppSearch::students(query, students);
    items += AppSearch::chats(query, chats);
    // The tickets' question texts are the costly part; when the earlier kinds fill the list
    // already, none of them could stay.
    if (items.size() < MAX_RESULTS)
        items += tickets(query, store);
    // Resizing a shorter list would pad it with empty items, so only a longer one is cut. With 13
    // earlier items and 5 ticket hits the list has 18 entries and keeps the first 14, the last of
    // them a ticket.
    if (items.size() > MAX_RESULTS)
        items.resize(MAX_RESULTS);
    return items;
}
