/*
 * Turns JSON records of the store into the lines of text and the pass decision that the widgets
 * show. The functions keep no state and call nothing but each other and json_text, so the same
 * record gives the same line. Fields that are absent fall back to a default title, a default
 * category or zero.
 */
#include "tabs/tickets_tab_rules.h"

#include "platform/json_text.h"

namespace TicketsTabRules {

namespace {

// toInt() gives 0 for an absent key, a value that is no number and a number with a fraction, so an
// empty record reads as zeros.
int number_of(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String(key)).toInt();
}

} // namespace

QJsonArray tickets_of(const QJsonArray &entries)
{
    QJsonArray tickets;
    for (const QJsonValue &entry : entries) {
        if (entry.isObject())
            tickets.append(entry);
    }
    return tickets;
}

QString ticket_title(const QJsonObject &ticket)
{
    const QString title = json_text(ticket.value(QStringLiteral("title")), JsonText::DISPLAY);
    return title.isEmpty() ? DEFAULT_TITLE : title;
}

QString ticket_category(const QJsonObject &ticket)
{
    const QString category = json_text(ticket.value(QStringLiteral("category")), JsonText::DISPLAY);
    return category.isEmpty() ? DEFAULT_CATEGORY : category;
}

bool passed(int percent)
{
    // The mark itself counts as passed.
    return percent >= PASS_MARK;
}

QString subtitle(int tickets, int questions)
{
    return QStringLiteral("%1 билетов · %2 вопросов · работают офлайн").arg(tickets).arg(questions);
}

QString last_result(const QJsonObject &best)
{
    return QStringLiteral("Последний результат: %1 %").arg(number_of(best, "last"));
}

QString speedrun_note(const QJsonObject &infinite, const QJsonObject &all)
{
    // A figure never goes onto a line apart from its sign or its word.
    return QStringLiteral("Бесконечный: лучший %1\u00a0% · серия\u00a0%2\nВсе подряд: лучший %3\u00a0%")
        .arg(number_of(infinite, "best"))
        .arg(number_of(infinite, "streak"))
        .arg(number_of(all, "best"));
}

QString progress_line(const QJsonObject &summary)
{
    return QStringLiteral("Правильных: %1 % · вопросов с ошибками: %2")
        .arg(number_of(summary, "percent"))
        .arg(number_of(summary, "mistakes"));
}

QString progress_note(const QJsonObject &summary)
{
    // An empty summary also lands here, as its "answered" reads as 0; this avoids a line saying "0
    // из 0".
    if (number_of(summary, "answered") <= 0)
        return QStringLiteral("Пока нет ответов — начните с любого билета");
    return QStringLiteral("Правильно %1 из %2 ответов · вопросов каталога задето: %3 из %4")
        .arg(number_of(summary, "correct"))
        .arg(number_of(summary, "answered"))
        .arg(number_of(summary, "questions"))
        .arg(number_of(summary, "catalog"));
}

QString repeat_text(int mistakes)
{
    // With 3 mistakes the text ends in "(3)"; with 0 the brackets are left out.
    return mistakes > 0 ? QStringLiteral("Повторить ошибки (%1)").arg(mistakes) : QStringLiteral("Повторить ошибки");
}

} // namespace TicketsTabRules
