#include "chat/chat_format.h"

#include "platform/local_time.h"
#include "platform/photo_image.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

const QString ChatFormat::LINK_PATTERN = QStringLiteral(R"(https?://[^\s<>"']+)");
const QString ChatFormat::TRAILING_PUNCTUATION = QStringLiteral(".,;:!?)]}»\"'");
const QStringList ChatFormat::MONTHS_SHORT = {QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"),
                                              QStringLiteral("апр"), QStringLiteral("мая"), QStringLiteral("июн"),
                                              QStringLiteral("июл"), QStringLiteral("авг"), QStringLiteral("сен"),
                                              QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
const QString ChatFormat::PRESENCE_ONLINE = QStringLiteral("в сети");
const QString ChatFormat::PRESENCE_UNKNOWN = QStringLiteral("не в сети");

const QRegularExpression &ChatFormat::link_regex()
{
    static const QRegularExpression regex(LINK_PATTERN, QRegularExpression::UseUnicodePropertiesOption);
    return regex;
}

QString ChatFormat::escape_markup(const QString &text)
{
    return escape_piece(text, true);
}

QString ChatFormat::escape_piece(const QString &text, bool line_start)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // A label folds a run of blanks, and blanks that open a line, into nothing or one.
    bool after_blank = line_start;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '\r':
            break;
        case '\n':
            out += QLatin1String("<br>");
            after_blank = true;
            continue;
        case ' ':
            out += after_blank ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            after_blank = true;
            continue;
        default:
            out += c;
        }
        after_blank = false;
    }
    return out;
}

QString ChatFormat::trimmed_link(const QString &found)
{
    QString link = found;
    while (!link.isEmpty() && TRAILING_PUNCTUATION.contains(link.back()))
        link.chop(1);
    const qsizetype slashes = link.indexOf(QLatin1String("//"));
    if (slashes < 0 || slashes + 2 >= link.size())
        return {};
    return link;
}

QString ChatFormat::rich_text(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString out;
    qsizetype done = 0;
    auto it = link_regex().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += escape_piece(text.mid(done, match.capturedStart() - done), done == 0);
        const QString found = match.captured();
        const QString address = trimmed_link(found);
        if (address.isEmpty()) {
            out += escape_piece(found, false);
        } else {
            // The address is outside text as much as its label: a quote or an angle bracket in
            // it would end the attribute and let the rest of the message write markup.
            out += QLatin1String("<a href=\"") + escape_markup(address) + QLatin1String("\">") +
                escape_markup(address) + QLatin1String("</a>") + escape_piece(found.mid(address.size()), false);
        }
        done = match.capturedEnd();
    }
    out += escape_piece(text.mid(done), done == 0);
    return out;
}

QStringList ChatFormat::link_urls(const QString &text)
{
    QStringList urls;
    auto it = link_regex().globalMatch(text);
    while (it.hasNext()) {
        const QString address = trimmed_link(it.next().captured());
        if (!address.isEmpty())
            urls.append(address);
    }
    return urls;
}

double ChatFormat::iso_to_unix(const QString &iso)
{
    QString text = iso.trimmed();
    if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z')))
        text.chop(1);
    if (!text.contains(QLatin1Char('T')) || text.size() < 19)
        return 0;
    // Read straight as UTC: read as local time first, an hour that the clocks skip locally
    // would not exist.
    const QString head = text.left(19);
    if (head.at(10) != QLatin1Char('T'))
        return 0;
    const QDate date = QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(head.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return 0;
    const QDateTime utc(date, time, QTimeZone::utc());
    return double(utc.toSecsSinceEpoch());
}

QString ChatFormat::time_text(const QString &iso)
{
    const QString text = iso.trimmed();
    if (text.size() < 16 || text.at(10) != QLatin1Char('T'))
        return {};
    return LocalTime::hh_mm(LocalTime::parse_iso(text));
}

QString ChatFormat::presence_text(bool online, const QString &last_seen, double now_unix)
{
    if (online)
        return PRESENCE_ONLINE;
    const double seen_unix = iso_to_unix(last_seen);
    if (seen_unix <= 0)
        return PRESENCE_UNKNOWN;
    const double now = now_unix > 0 ? now_unix : double(QDateTime::currentSecsSinceEpoch());
    // Each moment is placed in its own local day by the zone rules of that moment, so a
    // change of the clocks between them never moves a day.
    const QDateTime seen = LocalTime::from_unix_seconds(qint64(std::floor(std::min(seen_unix, now))));
    const QDateTime today = LocalTime::from_unix_seconds(qint64(std::floor(now)));
    const qint64 days = seen.date().daysTo(today.date());
    if (days <= 0)
        return QStringLiteral("был(а) в сети %1").arg(seen.toString(QStringLiteral("HH:mm")));
    if (days == 1)
        return QStringLiteral("был(а) в сети вчера");
    if (seen.date().year() == today.date().year())
        return QStringLiteral("был(а) в сети %1 %2")
            .arg(seen.date().day())
            .arg(MONTHS_SHORT.at(seen.date().month() - 1));
    return QStringLiteral("был(а) в сети %1").arg(seen.toString(QStringLiteral("dd.MM.yyyy")));
}

QString ChatFormat::media_url(const QString &relative, const QString &base)
{
    QString path = relative.trimmed();
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    QString root = base.trimmed();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return root + path;
}

// --- photos ----------------------------------------------------------------------------------

QString ChatFormat::detect_format(const QByteArray &raw)
{
    if (raw.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpeg");
    if (raw.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (raw.size() >= 12 && raw.startsWith("RIFF") && raw.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return {};
}

PhotoImage ChatFormat::_scaled_rgb_copy(const PhotoImage &source, int edge)
{
    return source.scaled_rgb(edge);
}

ChatFormat::PreparedPhoto ChatFormat::prepare_image(const QByteArray &raw, const QString &filename, qint64 limit_bytes)
{
    PreparedPhoto out;
    if (raw.isEmpty()) {
        out.error = QStringLiteral("Файл пустой");
        return out;
    }
    const QString format = detect_format(raw);
    const PhotoImage source = format.isEmpty() ? PhotoImage() : PhotoImage::decode(raw, format.toLatin1());
    if (source.is_null()) {
        out.error = QStringLiteral("Не удалось прочитать изображение");
        return out;
    }
    const qint64 limit = limit_bytes > 0 ? limit_bytes : MAX_PHOTO_BYTES;
    const int longer = source.longer_side();
    int previous = -1;
    bool any = false;
    for (const int step : PHOTO_EDGE_STEPS) {
        const int target = std::min(step, longer);
        if (target == previous)
            continue;
        previous = target;
        const PhotoImage copy = _scaled_rgb_copy(source, target);
        for (const double quality : PHOTO_QUALITY_STEPS) {
            const QByteArray encoded = copy.jpeg(int(std::lround(quality * 100)));
            ++out.attempts;
            if (encoded.isEmpty())
                continue;
            if (!any || encoded.size() < out.size) {
                any = true;
                out.size = encoded.size();
                out.width = copy.size().width();
                out.height = copy.size().height();
                out.quality = quality;
                out.edge = std::max(out.width, out.height);
            }
            if (encoded.size() <= limit) {
                out.ok = true;
                out.data = encoded;
                out.size = encoded.size();
                out.width = copy.size().width();
                out.height = copy.size().height();
                out.quality = quality;
                out.edge = std::max(out.width, out.height);
                out.mime = QStringLiteral("image/jpeg");
                out.filename = _jpeg_name(filename);
                out.limit = limit;
                return out;
            }
        }
    }
    out.limit = limit;
    out.error = any ? QStringLiteral("Фото не удалось сжать до %1: получилось %2. Выберите фото поменьше.")
                          .arg(_limit_text(limit), size_text(out.size))
                    : QStringLiteral("Не удалось сжать изображение");
    return out;
}

QJsonObject ChatFormat::attachment_payload(const QByteArray &data, const QString &mime, const QString &filename)
{
    return QJsonObject{{QStringLiteral("filename"), filename},
                       {QStringLiteral("mime"), mime},
                       {QStringLiteral("contentBase64"), QString::fromLatin1(data.toBase64())}};
}

QString ChatFormat::size_text(qint64 size)
{
    if (size <= 0)
        return QStringLiteral("0 КБ");
    return QStringLiteral("%1 КБ").arg(std::max<qint64>(1, std::llround(double(size) / 1024.0)));
}

QString ChatFormat::_limit_text(qint64 limit)
{
    if (limit >= 1024 * 1024)
        return QStringLiteral("%1 МБ").arg(limit / (1024 * 1024));
    return size_text(limit);
}

QString ChatFormat::_jpeg_name(const QString &filename)
{
    QString name = filename.trimmed();
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    if (name.isEmpty())
        return QStringLiteral("photo.jpg");
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".jpg");
}
