// The chat's text kit: links and escaping, presence by local calendar days, server times.
#include "chat/chat_format.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <ctime>

namespace {

// The C library takes up a changed TZ through tzset(), so the two calls belong together and in
// this order. The zone is process-wide and stays until the next call. presence_text(),
// iso_to_unix() and time_text() therefore set their own before checking, and their rows do not
// depend on what ran earlier.
void use_zone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Stops just before the address, so a row goes on with the escaped address, the closing quote and
// bracket, the visible text and the end tag.
const QString A_OPEN = QStringLiteral("<a href=\"");

// The rich text as the label reads it: its visible text and the addresses of its links.
struct Rendered {
    QString plain;
    // Distinct addresses in order of first appearance, as Qt decoded them: `&amp;` in the markup
    // is a plain `&` here.
    QStringList hrefs;
};

// Lets Qt's own HTML parser read the markup, then walks the fragments of the document's blocks. A
// fragment is a run of text with one character format, so a link appears as a fragment whose
// format is an anchor.
Rendered render(const QString &markup)
{
    QTextDocument document;
    document.setHtml(markup);
    Rendered out;
    // rich_text() writes the second of two blanks as a no-break space. It has to come back as an
    // ordinary blank, or the text could not equal the message it was made from.
    out.plain =
        document.toPlainText().replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x2029), QLatin1Char('\n'));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // While the list is empty, even an anchor without an address is recorded, which fails
            // a row that expects no links.
            if (format.isAnchor() && (out.hrefs.isEmpty() || !format.anchorHref().isEmpty()))
                out.hrefs.append(format.anchorHref());
        }
    }
    // A repeated address collapses to one entry, so hrefs tells where the links lead and not how
    // many there are.
    out.hrefs.removeDuplicates();
    return out;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in `_data` fills a table, and its
// namesake runs once per row. Renaming one of a pair without the other parts the test from its
// rows.
class TestChatFormat : public QObject {
    Q_OBJECT
private slots:
    // Runs once after the last test and leaves the process in UTC, which need not be the zone it
    // started in.
    void cleanupTestCase() { use_zone("UTC"); }
    void rich_text_data();
    void rich_text();
    void rich_text_reads_back_data();
    void rich_text_reads_back();
    void link_urls_data();
    void link_urls();
    void presence_text_data();
    void presence_text();
    void iso_to_unix_data();
    void iso_to_unix();
    void time_text_data();
    void time_text();
    void media_url_data();
    void media_url();
};

void TestChatFormat::rich_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("markup");
    // Shared by the rows whose link is the same and whose surroundings differ; address and visible
    // text are equal.
    const QString x = A_OPEN + QStringLiteral("https://x.ru/a\">https://x.ru/a</a>");
    // clang-format off
    QTest::newRow("empty") << "" << "";
    QTest::newRow("plain") << "Добрый день" << "Добрый день";
    QTest::newRow("square brackets stay text") << "[b]жирный[/b] [url=javascript:x]y[/url]"
                                               << "[b]жирный[/b] [url=javascript:x]y[/url]";
    QTest::newRow("tags stay text") << "<b>a</b> & \"b\" 'c'" << "&lt;b&gt;a&lt;/b&gt; &amp; &quot;b&quot; &#39;c&#39;";
    // HTML folds a run of blanks into one, so the second blank must become `&nbsp;` for both to be
    // seen.
    QTest::newRow("lines and blanks") << "a\nb  c" << "a<br>b &nbsp;c";
    QTest::newRow("link") << "см. https://x.ru/a" << "см. " + x;
    QTest::newRow("in parentheses") << "(https://x.ru/a)" << "(" + x + ")";
    QTest::newRow("in guillemets") << "«https://x.ru/a»" << "«" + x + "»";
    QTest::newRow("in square brackets") << "[https://x.ru/a]" << "[" + x + "]";
    QTest::newRow("in quotes") << "\"https://x.ru/a\"" << "&quot;" + x + "&quot;";
    QTest::newRow("in apostrophes") << "'https://x.ru/a'" << "&#39;" + x + "&#39;";
    // Trailing marks are cut as a run, not just the last one: all four leave the link and stay
    // behind it as text.
    QTest::newRow("several trailing marks") << "https://x.ru/a?!)." << x + "?!).";
    QTest::newRow("http") << "http://x.ru" << A_OPEN + "http://x.ru\">http://x.ru</a>";
    QTest::newRow("two links") << "https://x.ru/a, https://x.ru/a" << x + ", " + x;
    // Cutting the dot leaves a bare scheme with nothing to open, so the whole stays text.
    QTest::newRow("scheme and a mark only") << "https://." << "https://.";
    QTest::newRow("scheme alone") << "см. http://" << "см. http://";
    QTest::newRow("capital scheme") << "HTTPS://x.ru" << "HTTPS://x.ru";
    // The ampersand is escaped in the address as well as in the visible text.
    QTest::newRow("ampersand in a link") << "https://x.ru/?a=1&b=2"
                                         << A_OPEN + "https://x.ru/?a=1&amp;b=2\">https://x.ru/?a=1&amp;b=2</a>";
    // Another user's message that tries to close the address and write markup of its own.
    QTest::newRow("injection") << "https://x.ru/[b]\"onclick=\"x\"><img src=y>[/url]"
                               << A_OPEN + "https://x.ru/[b\">https://x.ru/[b</a>]"
                                  "&quot;onclick=&quot;x&quot;&gt;&lt;img src=y&gt;[/url]";
    // clang-format on
}

void TestChatFormat::rich_text()
{
    QFETCH(QString, text);
    QFETCH(QString, markup);
    QCOMPARE(ChatFormat::rich_text(text), markup);
}

void TestChatFormat::rich_text_reads_back_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hrefs");
    // clang-format off
    QTest::newRow("no link") << "<i>1 < 2</i> & [lb]" << QStringList();
    QTest::newRow("link in a sentence") << "Смотри (https://x.ru/a?b=1&c=2)." << QStringList{"https://x.ru/a?b=1&c=2"};
    QTest::newRow("injection") << "https://x.ru/]\"><a href=javascript:alert(1)>тык</a>"
                               << QStringList{"https://x.ru/"};
    QTest::newRow("blanks and lines") << "  два  пробела\n  и строка" << QStringList();
    // The address ends at `<` and loses its last bracket, while the bracket after `a` stays
    // because more of the address follows it.
    QTest::newRow("brackets in the address") << "https://x.ru/[a]b[/url]<b>" << QStringList{"https://x.ru/[a]b[/url"};
    // clang-format on
}

// Whatever the message holds, the label shows exactly its text and links only to its own links.
void TestChatFormat::rich_text_reads_back()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hrefs);
    const Rendered rendered = render(ChatFormat::rich_text(text));
    QCOMPARE(rendered.plain, text);
    QCOMPARE(rendered.hrefs, hrefs);
}

void TestChatFormat::link_urls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("none") << "без ссылок" << QStringList();
    // The order is that of the text, not of the alphabet, and the dot and the parenthesis are cut
    // as they are in rich_text().
    QTest::newRow("in order, trimmed") << "https://b.ru/x. и (http://a.ru)"
                                       << QStringList{"https://b.ru/x", "http://a.ru"};
    QTest::newRow("empty ones left out") << "https://. https://a.ru" << QStringList{"https://a.ru"};
}

void TestChatFormat::link_urls()
{
    QFETCH(QString, text);
    QFETCH(QStringList, urls);
    QCOMPARE(ChatFormat::link_urls(text), urls);
}

// Both moments are UTC strings, while the expected text follows the calendar of the row's zone.
// The same local day gives the hour, the day before gives "вчера", an earlier day of the same
// local year gives day and month, and another year gives the full date.
void TestChatFormat::presence_text_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("last_seen");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("text");
    const QByteArray msk("Europe/Moscow");
    const QByteArray ny("America/New_York");
    // clang-format off
    QTest::newRow("online") << msk << true << "2027-03-10T11:07:00Z" << "2027-03-10T15:00:00Z" << "в сети";
    QTest::newRow("no time") << msk << false << "" << "2027-03-10T15:00:00Z" << "не в сети";
    QTest::newRow("unreadable time") << msk << false << "вчера" << "2027-03-10T15:00:00Z" << "не в сети";
    QTest::newRow("today in local hours") << msk << false << "2027-03-10T11:07:00Z" << "2027-03-10T15:00:00Z" << "был(а) в сети 14:07";
    // A last visit later than now is taken as now: 19:00Z gives way to 15:00Z, which is 18:00 in
    // Moscow.
    QTest::newRow("in the future: now") << msk << false << "2027-03-10T19:00:00Z" << "2027-03-10T15:00:00Z" << "был(а) в сети 18:00";
    // Two minutes apart, yet 23:59 and 00:01 in Moscow fall on different days; elapsed time does
    // not decide.
    QTest::newRow("23:59 seen a minute after midnight") << msk << false << "2027-03-10T20:59:00Z" << "2027-03-10T21:01:00Z" << "был(а) в сети вчера";
    QTest::newRow("same UTC day, next local day") << msk << false << "2027-03-10T20:00:00Z" << "2027-03-10T22:00:00Z" << "был(а) в сети вчера";
    QTest::newRow("days before") << msk << false << "2027-03-07T12:00:00Z" << "2027-03-10T12:00:00Z" << "был(а) в сети 7 мар";
    QTest::newRow("may in the genitive") << msk << false << "2027-05-01T12:00:00Z" << "2027-06-10T12:00:00Z" << "был(а) в сети 1 мая";
    QTest::newRow("new year's eve, local") << msk << false << "2026-12-31T20:30:00Z" << "2027-01-05T12:00:00Z" << "был(а) в сети 31.12.2026";
    // 21:30Z is 00:30 on 1 January 2027 in Moscow, the same local year as now, so the year is left
    // out.
    QTest::newRow("new year's eve in utc is new year locally") << msk << false << "2026-12-31T21:30:00Z" << "2027-01-05T12:00:00Z" << "был(а) в сети 1 янв";
    QTest::newRow("new york evening") << ny << false << "2027-01-15T03:30:00Z" << "2027-01-15T12:00:00Z" << "был(а) в сети вчера";
    QTest::newRow("new york same day") << ny << false << "2027-01-15T13:30:00Z" << "2027-01-15T20:00:00Z" << "был(а) в сети 08:30";
    // Seen at 23:30 in winter time, asked the next day in summer time: today's offset would put
    // the moment at 00:30 of today.
    QTest::newRow("across the change of clocks") << ny << false << "2027-03-14T04:30:00Z" << "2027-03-14T16:00:00Z" << "был(а) в сети вчера";
    // 05:30Z is 00:30 at the winter offset of -5 hours; the offset of -4 in force at the time of
    // asking would give 01:30.
    QTest::newRow("winter hours seen in summer") << ny << false << "2027-03-14T05:30:00Z" << "2027-03-14T16:00:00Z" << "был(а) в сети 00:30";
    // clang-format on
}

void TestChatFormat::presence_text()
{
    QFETCH(QByteArray, zone);
    QFETCH(bool, online);
    QFETCH(QString, last_seen);
    QFETCH(QString, now);
    QFETCH(QString, text);
    use_zone(zone);
    // `now` goes through iso_to_unix() too, so a fault there shows up in these rows as well.
    QCOMPARE(ChatFormat::presence_text(online, last_seen, ChatFormat::iso_to_unix(now)), text);
}

void TestChatFormat::iso_to_unix_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<double>("seconds");
    // clang-format off
    QTest::newRow("utc") << "2027-01-01T00:00:00Z" << 1798761600.0;
    QTest::newRow("lower-case z, blanks") << "  2027-01-01T00:00:00z " << 1798761600.0;
    QTest::newRow("no zone") << "2027-01-01T00:00:00" << 1798761600.0;
    QTest::newRow("fractions dropped") << "2027-01-01T00:00:00.987Z" << 1798761600.0;
    // The offset is not applied: the result is that of the same clock reading with a Z.
    QTest::newRow("offset read as utc") << "2027-01-01T00:00:00+03:00" << 1798761600.0;
    // Zero stands for text that cannot be read as a date with a time down to the seconds.
    QTest::newRow("date only") << "2027-01-01" << 0.0;
    QTest::newRow("no seconds") << "2027-01-01T00:00Z" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no such month") << "2027-13-01T00:00:00Z" << 0.0;
    QTest::newRow("words") << "позавчера в обед, около T" << 0.0;
    QTest::newRow("an hour the local clocks skip") << "2027-03-28T02:30:00Z" << 1806201000.0;
    // clang-format on
}

void TestChatFormat::iso_to_unix()
{
    QFETCH(QString, iso);
    QFETCH(double, seconds);
    // Berlin is off UTC in winter and summer alike, so reading the string as local time would miss
    // by an hour or two. On 28 March 2027 its clocks jump from 02:00 to 03:00, so 02:30 does not
    // exist there but is an ordinary UTC time.
    use_zone("Europe/Berlin");
    QCOMPARE(ChatFormat::iso_to_unix(iso), seconds);
}

void TestChatFormat::time_text_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("moscow") << QByteArray("Europe/Moscow") << "2027-03-10T11:07:00Z" << "14:07";
    // The same 10:00Z gives 12:00 in July and 11:00 in January, so the offset must come from the
    // date in the string.
    QTest::newRow("berlin summer") << QByteArray("Europe/Berlin") << "2027-07-01T10:00:00Z" << "12:00";
    QTest::newRow("berlin winter") << QByteArray("Europe/Berlin") << "2027-01-15T10:00:00Z" << "11:00";
    QTest::newRow("no T") << QByteArray("Europe/Moscow") << "2027-03-10 11:07:00" << "";
    QTest::newRow("date only") << QByteArray("Europe/Moscow") << "2027-03-10" << "";
    QTest::newRow("empty") << QByteArray("Europe/Moscow") << "" << "";
    // clang-format on
}

void TestChatFormat::time_text()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, iso);
    QFETCH(QString, text);
    use_zone(zone);
    QCOMPARE(ChatFormat::time_text(iso), text);
}

// Path and base are both trimmed. The base loses its trailing slashes and exactly one is put
// between the two, whether or not the path begins with one.
void TestChatFormat::media_url_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    // clang-format off
    QTest::newRow("absolute ignores the base") << "https://cdn.ru/p.jpg" << "http://127.0.0.1:8000" << "https://cdn.ru/p.jpg";
    QTest::newRow("http") << " http://cdn.ru/p.jpg " << "http://127.0.0.1:8000" << "http://cdn.ru/p.jpg";
    QTest::newRow("one slash between") << "uploads/p.jpg" << "http://127.0.0.1:8000//" << "http://127.0.0.1:8000/uploads/p.jpg";
    QTest::newRow("leading slash") << "/uploads/p.jpg" << " http://127.0.0.1:8000 " << "http://127.0.0.1:8000/uploads/p.jpg";
    // Blanks trim to nothing, and the result is then empty instead of the bare base.
    QTest::newRow("empty path") << "  " << "http://127.0.0.1:8000" << "";
    QTest::newRow("capital scheme is a path") << "HTTP://cdn.ru/p.jpg" << "http://h" << "http://h/HTTP://cdn.ru/p.jpg";
    // clang-format on
}

void TestChatFormat::media_url()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, url);
    QCOMPARE(ChatFormat::media_url(path, base), url);
}

// QTextDocument in render() needs a GUI application for its fonts, so the guiless main would not
// do. The .moc include below is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestChatFormat)
#include "tst_chat_format.moc"
