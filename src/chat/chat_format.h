#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>

class PhotoImage;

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

    // --- photos ---------------------------------------------------------------------------
    static constexpr qint64 MAX_PHOTO_BYTES = 1024 * 1024;
    static constexpr qint64 MAX_UPLOAD_BYTES = 2 * 1024 * 1024;
    static constexpr int MAX_IMAGE_EDGE = 1280;
    static constexpr int MIN_IMAGE_EDGE = 800;
    static constexpr std::array<int, 4> PHOTO_EDGE_STEPS{1280, 1024, 900, 800};
    static constexpr double JPEG_QUALITY = 0.8;
    static constexpr double MIN_JPEG_QUALITY = 0.6;
    static constexpr std::array<double, 5> PHOTO_QUALITY_STEPS{0.8, 0.75, 0.7, 0.65, 0.6};

    // What preparing a photo gave. On failure `data` is empty and `error` says why; when at
    // least one encoding was made, the smallest one's size, sides and quality are kept.
    struct PreparedPhoto {
        bool ok = false;
        QByteArray data;
        QString mime;
        QString filename;
        int width = 0;
        int height = 0;
        qint64 size = 0;
        double quality = 0;
        int edge = 0;
        int attempts = 0;
        qint64 limit = 0;
        QString error;
    };

    // The picked file's bytes as a JPEG within `limit_bytes` (1 MiB at 0 or below): shrunk
    // through the edge steps and qualities until one encoding fits, never enlarged.
    static PreparedPhoto prepare_image(const QByteArray &raw, const QString &filename = QString(),
                                       qint64 limit_bytes = MAX_PHOTO_BYTES);
    // "jpeg", "png", "webp" from the first bytes; "" for anything else.
    static QString detect_format(const QByteArray &raw);
    static PhotoImage _scaled_rgb_copy(const PhotoImage &source, int edge);
    // The upload body: filename, mime and the bytes in standard Base64 on one line.
    static QJsonObject attachment_payload(const QByteArray &data, const QString &mime = QStringLiteral("image/jpeg"),
                                          const QString &filename = QStringLiteral("photo.jpg"));
    // "0 КБ" or the kilobytes rounded, at least 1: "300 КБ".
    static QString size_text(qint64 size);
    // "1 МБ" from 1 MiB up (whole megabytes), else as size_text.
    static QString _limit_text(qint64 limit);
    // The last component of the name with ".jpg" in place of its extension; "photo.jpg".
    static QString _jpeg_name(const QString &filename);

private:
    static const QRegularExpression &link_regex();
    // `line_start`: the piece opens the text, so its leading blanks are kept as well.
    static QString escape_piece(const QString &text, bool line_start);
    // A found link without its trailing marks; "" when nothing is left after "//".
    static QString trimmed_link(const QString &found);
};
