// The security screen's pure rules: codes, error texts, the journal's row texts and caption.
#include "security/security_records.h"
#include "security/security_rules.h"
#include "services/api_outcome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <ctime>

using namespace SecurityRules;

// Feeds fixed inputs to the rule functions and the JSON readers and compares the exact results,
// with no server and no widget. Most checks come in pairs: a slot ending in _data fills a table,
// and Qt Test runs the slot of the same name once for each row, fetching the columns by name. A
// column name must therefore match in addColumn and QFETCH. The one state shared between tests is
// the time zone of the process, which the time rows change and the closing slot sets to UTC.
class TestSecurityRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this slot by its name and runs it once after all the others; under another
    // name it would run as an ordinary test.
    void cleanupTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    void roles_data();
    void roles();
    void app_codes_data();
    void app_codes();
    void disable_values_data();
    void disable_values();
    void error_texts_data();
    void error_texts();
    void times_data();
    void times();
    void devices_data();
    void devices();
    void short_texts();
    void captions_data();
    void captions();
    void chips_and_actions();
    void replies_of_the_wrong_shape();
};

void TestSecurityRules::roles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("superadmin") << "superadmin" << true;
    QTest::newRow("teacher") << "teacher" << false;
    QTest::newRow("student") << "student" << false;
    // A guest is the empty role, and it is refused like a known role without rights.
    QTest::newRow("guest") << "" << false;
    // The comparison is case-sensitive: "Admin" is not "admin".
    QTest::newRow("case") << "Admin" << false;
}

void TestSecurityRules::roles()
{
    QFETCH(QString, role);
    QFETCH(bool, allowed);
    // The qualifier is needed: the local bool fetched above hides the function of the same name
    // that the using directive brings in.
    QCOMPARE(SecurityRules::allowed(role), allowed);
}

// The sent column is checked for refused input too: blanks are dropped, but nothing else is
// repaired or cut, so "12345a" comes back whole.
void TestSecurityRules::app_codes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sent");
    // clang-format off
    QTest::newRow("six digits") << "123456" << true << "123456";
    QTest::newRow("blanks around") << "  654321 " << true << "654321";
    // Blanks inside go as well as those around: eight typed characters become six sent ones.
    QTest::newRow("in pairs") << "12 34 56" << true << "123456";
    QTest::newRow("five digits") << "12345" << false << "12345";
    QTest::newRow("seven digits") << "1234567" << false << "1234567";
    QTest::newRow("a letter") << "12345a" << false << "12345a";
    // Six characters that an integer parser would accept. The sign rows keep the rule at six
    // digits, not at a number of six characters.
    QTest::newRow("plus sign") << "+12345" << false << "+12345";
    QTest::newRow("minus sign") << "-12345" << false << "-12345";
    // QChar::isDigit() is true for these characters, so a check built on it would let them
    // through. Only ASCII 0 to 9 count.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤٥٦") << false << QString::fromUtf8("١٢٣٤٥٦");
    QTest::newRow("fullwidth digits") << QString::fromUtf8("１２３４５６") << false << QString::fromUtf8("１２３４５６");
    QTest::newRow("empty") << "" << false << "";
    // clang-format on
}

void TestSecurityRules::app_codes()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, sent);
    QCOMPARE(is_app_code(typed), valid);
    QCOMPARE(app_code_to_send(typed), sent);
}

void TestSecurityRules::disable_values_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("recovery");
    QTest::addColumn<QString>("sent");
    // clang-format off
    QTest::newRow("six digits") << "123456" << false << "123456";
    QTest::newRow("digits in pairs") << " 12 34 56 " << false << "123456";
    // Not a recovery code, although is_app_code() refuses the same text. The two functions are not
    // opposites, so one can't be replaced by negating the other.
    QTest::newRow("with a plus") << "+12345" << false << "+12345";
    // One digit too many for an app code is enough to be taken as a recovery code.
    QTest::newRow("seven digits") << "1234567" << true << "1234567";
    QTest::newRow("a letter") << "12a456" << true << "12a456";
    QTest::newRow("two groups of five letters") << "abcde-fghij" << true << "abcde-fghij";
    // Only the outer blanks go here, and the case of the letters stays. For six digits in pairs,
    // as above, the inner blanks are removed too, so disable_value() has to tell the kinds apart
    // before it cleans the text.
    QTest::newRow("recovery with blanks kept inside") << " ABCDE FGHIJ " << true << "ABCDE FGHIJ";
    QTest::newRow("only hyphens") << "---" << true << "---";
    // clang-format on
}

void TestSecurityRules::disable_values()
{
    QFETCH(QString, typed);
    QFETCH(bool, recovery);
    QFETCH(QString, sent);
    QCOMPARE(looks_like_recovery(typed), recovery);
    QCOMPARE(disable_value(typed), sent);
}

void TestSecurityRules::error_texts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("forbidden") << "FORBIDDEN" << "нет" << "Недостаточно прав: раздел доступен администраторам";
    QTest::newRow("expired") << "TOKEN_EXPIRED" << "" << "Сессия истекла — войдите снова";
    QTest::newRow("unauthorized") << "UNAUTHORIZED" << "" << "Сессия истекла — войдите снова";
    QTest::newRow("network") << "NETWORK_ERROR" << "Сеть недоступна" << "Сервер недоступен: проверьте адрес и сеть";
    QTest::newRow("timeout") << "TIMEOUT" << "" << "Сервер не ответил вовремя";
    QTest::newRow("rate") << "RATE_LIMITED" << "" << "Слишком много попыток, подождите минуту";
    QTest::newRow("invalid") << "TOTP_INVALID" << "" << "Неверный код — проверьте цифры и время на телефоне";
    QTest::newRow("validation") << "VALIDATION_ERROR" << "x" << "Проверьте введённые данные";
    // A code without a text of its own falls back on the server's message, trimmed.
    QTest::newRow("server message") << "CONFLICT" << "  Уже занято  " << "Уже занято";
    // A message of blanks counts as none, which leaves the caller's fallback as the last choice.
    QTest::newRow("fallback") << "SERVER_ERROR" << "  " << "запасной текст";
    // clang-format on
}

void TestSecurityRules::error_texts()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    // The HTTP status is 400 in every row, even for the network and timeout codes, so the text has
    // to follow from the code and the message alone.
    QCOMPARE(error_text(ApiOutcome::failure(400, code, message), QStringLiteral("запасной текст")), text);
}

void TestSecurityRules::times_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("created_at");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("three hours ahead") << QByteArray("Europe/Moscow") << "2026-03-08T21:40:00Z" << "09.03.2026 00:40";
    QTest::newRow("fraction") << QByteArray("Europe/Moscow") << "2026-03-08T21:40:00.250Z" << "09.03.2026 00:40";
    // The same moment written with its own offset: 00:40 minus three hours is 21:40 UTC, and
    // Moscow adds the three hours back.
    QTest::newRow("offset applied") << QByteArray("Europe/Moscow") << "2026-03-09T00:40:00+03:00" << "09.03.2026 00:40";
    QTest::newRow("berlin winter") << QByteArray("Europe/Berlin") << "2026-03-28T12:00:00Z" << "28.03.2026 13:00";
    // Summer time starts in Berlin on this day, so noon UTC is 14:00, while the day before it was
    // 13:00. The offset must be the one valid at the shown moment, not the one valid now.
    QTest::newRow("berlin after the change") << QByteArray("Europe/Berlin") << "2026-03-29T12:00:00Z" << "29.03.2026 14:00";
    QTest::newRow("new york summer") << QByteArray("America/New_York") << "2026-07-01T12:00:00Z" << "01.07.2026 08:00";
    // 14:00 at +02:00 is 12:00 UTC, and New York in winter is five hours behind: 07:00.
    QTest::newRow("new york winter with offset") << QByteArray("America/New_York") << "2026-12-01T14:00:00+02:00" << "01.12.2026 07:00";
    QTest::newRow("empty") << QByteArray("UTC") << "   " << "Время неизвестно";
    // Text that is not a full time stamp is shown as it came, not hidden behind the "unknown"
    // text, which is kept for blank input.
    QTest::newRow("date only") << QByteArray("UTC") << "2026-03-08" << "2026-03-08";
    QTest::newRow("no T") << QByteArray("UTC") << "вчера вечером" << "вчера вечером";
    // Well formed, yet returned unformatted: zero seconds since the epoch is not shown as a date.
    QTest::newRow("epoch") << QByteArray("UTC") << "1970-01-01T00:00:00Z" << "1970-01-01T00:00:00Z";
    // clang-format on
}

void TestSecurityRules::times()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, created_at);
    QFETCH(QString, shown);
    qputenv("TZ", zone);
    // qputenv() changes only the environment; tzset() makes the C library read it again. Both must
    // come before format_time(), or the row would be shown in the zone of the row before.
    tzset();
    QCOMPARE(format_time(created_at), shown);
}

void TestSecurityRules::devices_data()
{
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("android chrome") << "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36" << "Android · Chrome";
    // "Mac OS X" is part of the iPhone agent too; iPhone has to win over macOS.
    QTest::newRow("iphone safari") << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1" << "iPhone · Safari";
    // Edge names Chrome and Safari as well, so its own mark has to be tried before theirs.
    QTest::newRow("edge windows") << "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36 Edg/126.0" << "Windows · Edge";
    QTest::newRow("firefox windows") << "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:127.0) Gecko/20100101 Firefox/127.0" << "Windows · Firefox";
    // With no known browser the system stands alone, without the separator.
    QTest::newRow("mac") << "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5)" << "macOS";
    QTest::newRow("this app") << "Zorvel/1.0 (Qt)" << "приложение";
    QTest::newRow("empty") << "  " << "Неизвестное устройство";
    // An unknown agent is cut to 48 characters: 47 of its own and the ellipsis.
    QTest::newRow("unknown, long") << QString(60, QLatin1Char('x')) << QString(47, QLatin1Char('x')) + QStringLiteral("…");
    QTest::newRow("unknown, short") << "curl/8.0" << "curl/8.0";
    // clang-format on
}

void TestSecurityRules::devices()
{
    QFETCH(QString, agent);
    QFETCH(QString, shown);
    QCOMPARE(device_text(agent), shown);
}

void TestSecurityRules::short_texts()
{
    QCOMPARE(short_text(QStringLiteral("абв"), 3), QStringLiteral("абв"));
    // The ellipsis counts towards the limit: four letters with a limit of 3 leave two letters and
    // the sign.
    QCOMPARE(short_text(QStringLiteral("абвг"), 3), QStringLiteral("аб…"));
    // Characters are code points: an emoji outside the basic plane is one.
    const QString emoji = QString::fromUtf8("😀😀😀😀");
    // Each emoji takes two UTF-16 units, so QString::size() is 8 here; a limit measured in units
    // would cut a text that fits, or split a pair.
    QCOMPARE(short_text(emoji, 4), emoji);
    QCOMPARE(short_text(emoji, 3), QString::fromUtf8("😀😀…"));
}

void TestSecurityRules::captions_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("older");
    // clang-format off
    QTest::newRow("empty") << 0 << 0 << 0 << 20 << "Записей нет" << false << false;
    QTest::newRow("one page of two") << 0 << 2 << 2 << 20 << "1–2 из 2 · стр. 1" << false << false;
    QTest::newRow("first of 47") << 0 << 20 << 47 << 20 << "1–20 из 47 · стр. 1" << false << true;
    QTest::newRow("second of 47") << 20 << 20 << 47 << 20 << "21–40 из 47 · стр. 2" << true << true;
    // The range runs from offset + 1 to offset + shown, and the page is offset / limit + 1: 41 to
    // 47, page 3. As 40 + 7 reaches the total, there is nothing older.
    QTest::newRow("last of 47") << 40 << 7 << 47 << 20 << "41–47 из 47 · стр. 3" << true << false;
    QTest::newRow("pages of fifty") << 50 << 50 << 120 << 50 << "51–100 из 120 · стр. 2" << true << true;
    // An empty page beyond the end: both ends of the range are held at the total of 47, while the
    // page number still follows the offset, 60 / 20 + 1 = 4. Going newer stays possible, so the
    // user can get back.
    QTest::newRow("past the end") << 60 << 0 << 47 << 20 << "47–47 из 47 · стр. 4" << true << false;
    // clang-format on
}

void TestSecurityRules::captions()
{
    QFETCH(int, offset);
    QFETCH(int, shown);
    QFETCH(int, total);
    QFETCH(int, limit);
    QFETCH(QString, caption);
    QFETCH(bool, newer);
    QFETCH(bool, older);
    QCOMPARE(page_caption(offset, shown, total, limit), caption);
    QCOMPARE(can_go_newer(offset), newer);
    QCOMPARE(can_go_older(offset, shown, total), older);
    // 10 - 20 would be negative; the step back stops at 0. This line and the next don't depend on
    // the row.
    QCOMPARE(newer_offset(10, 20), 0);
    QCOMPARE(older_offset(20, 20), 40);
}

void TestSecurityRules::chips_and_actions()
{
    QCOMPARE(result_chip("success").text, QStringLiteral("Успешно"));
    QVERIFY(result_chip("success").tone == Tone::Success);
    QVERIFY(result_chip("failure").tone == Tone::Danger);
    QVERIFY(result_chip("denied").tone == Tone::Warning);
    // An unknown result is shown by its raw key in the muted tone, so a new value from the server
    // still appears.
    QCOMPARE(result_chip("blocked").text, QStringLiteral("blocked"));
    QVERIFY(result_chip("blocked").tone == Tone::Muted);
    QCOMPARE(action_title("2fa.recovery"), QStringLiteral("Вход по коду восстановления"));
    QCOMPARE(action_title("password.change"), QStringLiteral("Смена пароля"));
    // An unknown action key comes back untouched, blanks included.
    QCOMPARE(action_title(" custom.key "), QStringLiteral(" custom.key "));
}

void TestSecurityRules::replies_of_the_wrong_shape()
{
    // An array where an object is expected gives an empty page that keeps the limit and offset
    // passed in, here 20 and 40.
    const LoginJournalPage odd = LoginJournalPage::from_json(QJsonArray{1, 2}, 20, 40);
    QVERIFY(odd.items.isEmpty());
    QCOMPARE(odd.total, 0);
    QCOMPARE(odd.limit, 20);
    QCOMPARE(odd.offset, 40);
    const LoginJournalPage bounded =
        LoginJournalPage::from_json(QJsonObject{{"items", QJsonArray{QJsonObject{{"result", " success "}}, 7}},
                                                {"limit", 0},
                                                {"offset", -5},
                                                {"total", "many"}},
                                    20, 0);
    // The 7 is not an object, but it still yields an entry, with empty fields, so the count stays
    // that of the array.
    QCOMPARE(bounded.items.size(), 2);
    QCOMPARE(bounded.items.at(0).result, QStringLiteral("success"));
    QVERIFY(bounded.items.at(1).created_at.isEmpty());
    // "many" is no number, so the total comes out as 2, the number of items. Below, a limit of 0
    // is raised to 1 and an offset of -5 to 0.
    QCOMPARE(bounded.total, 2);
    QCOMPARE(bounded.limit, 1);
    QCOMPARE(bounded.offset, 0);

    const TwoFactorSetup setup = TwoFactorSetup::from_json(
        QJsonObject{{"secret", " ABC "}, {"otpauth_url", "otpauth://totp/x"}, {"recoveryCodes", "not a list"}});
    QCOMPARE(setup.secret, QStringLiteral("ABC"));
    QCOMPARE(setup.otpauth_url, QStringLiteral("otpauth://totp/x"));
    QVERIFY(setup.recovery_codes.isEmpty());
    // A reply that is not an object leaves the values passed in: enabled, with 3 codes left.
    const TwoFactorStatus status = TwoFactorStatus::from_json(QJsonValue("x"), true, 3);
    QVERIFY(status.enabled);
    QCOMPARE(status.recovery_left, 3);
    // 1e300 fits no int, and a plain cast of it would be undefined behaviour in C++; the count
    // becomes 0.
    QCOMPARE(TwoFactorStatus::from_json(QJsonObject{{"recoveryCodesLeft", 1e300}}).recovery_left, 0);
}

// Starts a QCoreApplication without a GUI, which is enough here. The moc include below is needed
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestSecurityRules)
#include "tst_security_rules.moc"
