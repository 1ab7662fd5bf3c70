#pragma once

#include <QString>
#include <QStringList>

class QRegularExpression;

// The chat's text kit, without state: message text turned into the rich text of a label with
// its links made clickable, a peer's presence in words, the server's ISO 8601 times and the
// full address of a media path.
//
// The markup is the subset of HTML that Qt's rich-text label reads. Everything that comes from
// outside (the message, a link's address, a name) is escaped before it enters it, so no text a
// user writes can open a tag, an attribute or a link of its own.
class ChatFormat {
public:
    // A link: "http://" or "https://" (lower case) and the longest run of characters that are
    // neither whitespace nor one of < > " '.
    static const QString LINK_PATTERN;
    // Marks that end a sentence rather than a link: they are cut off a link's end.
    static const QString TRAILING_PUNCTUATION;
    // January to December, May in the genitive.
    static const QStringList MONTHS_SHORT;
    static const QString PRESENCE_ONLINE; // "в сети"
    static const QString PRESENCE_UNKNOWN; // "не в сети"

    // The text with every character that means something in markup written as an entity, and
    // each line break as a break of the label.
    static QString escape_markup(const QString &text);
    // Markup of a message: its links clickable, everything else escaped; "" for "".
    static QString rich_text(const QString &text);
    // The addresses of a text's links, trimmed as rich_text trims them, in order.
    static QStringList link_urls(const QString &text);

    // "в сети"; else the last time seen, told by local calendar days: "был(а) в сети 14:07",
    // "… вчера", "… 3 мар", "… 03.03.2025"; "не в сети" without a time. `now_unix` at or
    // below 0 reads the system clock.
    static QString presence_text(bool online, const QString &last_seen, double now_unix = -1.0);
    // Unix seconds of the first 19 characters of an ISO 8601 time read as UTC (fractions and
    // any zone suffix dropped); 0 when there is no time.
    static double iso_to_unix(const QString &iso);
    // "HH:mm" of a server time in local time by the zone rules of that moment; "" without one.
    static QString time_text(const QString &iso);
    // An absolute http(s) address as it is; a path joined to `base` with one "/"; "" for "".
    static QString media_url(const QString &relative, const QString &base);

private:
    static const QRegularExpression &link_regex();
    // `line_start`: the piece opens the text, so its leading blanks are kept as well.
    static QString escape_piece(const QString &text, bool line_start);
    // A found link without its trailing marks; "" when nothing is left after "//".
    static QString trimmed_link(const QString &found);
};
