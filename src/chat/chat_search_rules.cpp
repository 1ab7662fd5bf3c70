#include "chat/chat_search_rules.h"

#include "chat/chat_format.h"
#include "chat/conversation_rules.h"
#include "platform/local_time.h"
#include "services/chat_api.h"

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace ChatSearchRules {

namespace {

const QString kEllipsis = QStringLiteral("…");

// A cut never splits a character written as two UTF-16 units: it would show as a box.
qsizetype start_at(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

qsizetype end_at(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at + 1 : at;
}

QString one_line(const QString &text)
{
    QString out = text.trimmed();
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

// A piece that follows a highlighted occurrence: its first blank stays a blank the label may
// break the line at (escape_markup keeps a leading blank as a hard one).
QString escaped_piece(const QString &piece, bool after_text)
{
    if (after_text && piece.startsWith(QLatin1Char(' ')))
        return QLatin1Char(' ') + ChatFormat::escape_markup(piece.mid(1));
    return ChatFormat::escape_markup(piece);
}

} // namespace

QString limit_status(int messages)
{
    return QStringLiteral("Показаны последние %1 сообщений — дальше поиск не листает").arg(messages);
}

QList<QJsonObject> matches(const QList<QJsonObject> &messages, const QString &query,
                           const std::function<bool(const QString &)> &hidden)
{
    QList<QJsonObject> out;
    // The query in any case: folding letter by letter, as lower-casing a whole text could
    // change its length.
    if (query.isEmpty())
        return out;
    for (auto it = messages.crbegin(); it != messages.crend() && out.size() < RESULT_LIMIT; ++it) {
        const QString id = text_of(it->value(QStringLiteral("id")));
        if (id.isEmpty() || (hidden && hidden(id)) || ConversationRules::is_deleted(*it))
            continue;
        if (text_of(it->value(QStringLiteral("text"))).contains(query, Qt::CaseInsensitive))
            out.append(*it);
    }
    return out;
}

QString summary(int matches, int messages, bool has_more)
{
    if (has_more)
        return QStringLiteral("Найдено: %1 · просмотрено последних %2 сообщений").arg(matches).arg(messages);
    return QStringLiteral("Найдено: %1").arg(matches);
}

QString snippet(const QString &text, const QString &query)
{
    const QString line = one_line(text);
    if (query.isEmpty() || line.size() <= WHOLE_TEXT_CHARS)
        return line;
    const qsizetype at = line.indexOf(query, 0, Qt::CaseInsensitive);
    if (at <= SNIPPET_LEAD)
        return line.left(end_at(line, SNIPPET_CHARS)) + kEllipsis;
    const qsizetype from = start_at(line, at - SNIPPET_LEAD);
    const qsizetype to = end_at(line, std::min<qsizetype>(line.size(), at - SNIPPET_LEAD + SNIPPET_CHARS));
    return kEllipsis + line.mid(from, to - from) + kEllipsis;
}

QString highlight(const QString &text, const QString &query)
{
    if (query.isEmpty() || text.isEmpty())
        return ChatFormat::escape_markup(text);
    // The occurrence's letters in a light colour of their own: the highlight is dark, and the
    // light theme's text would hardly read on it.
    const QString open =
        QStringLiteral("<span style=\"background-color:%1; color:%2;\">").arg(HIGHLIGHT, HIGHLIGHT_TEXT);
    const QString close = QStringLiteral("</span>");
    QString out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += escaped_piece(text.mid(from, at - from), from > 0);
        out += open + ChatFormat::escape_markup(text.mid(at, query.size())) + close;
        from = at + query.size();
    }
    out += escaped_piece(text.mid(from), from > 0);
    return out;
}

QString sender_text(const QJsonObject &message, const QString &my_id)
{
    if (ConversationRules::is_own(message, my_id))
        return QStringLiteral("Вы");
    const QString name = trimmed_text_of(message.value(QStringLiteral("senderName")));
    return name.isEmpty() ? QStringLiteral("Собеседник") : name;
}

QString time_text(const QString &iso)
{
    const QDateTime local = LocalTime::from_iso(iso);
    if (local.isValid())
        return local.toString(QStringLiteral("dd.MM HH:mm"));
    const QString trimmed = iso.trimmed();
    if (trimmed.size() >= 16 && trimmed.at(10) == QLatin1Char('T'))
        return trimmed.mid(11, 5);
    return {};
}

} // namespace ChatSearchRules
