/*
 * Checks the shell's text and decision rules, which turn plain values and JSON records into
 * captions, badges, version lists, update notices and links. Each rule has a table slot that fills
 * named rows and a test slot that Qt Test runs once per row, comparing the rule's result with the
 * expected columns. Rows share no state and may run alone or in any order. The column names and
 * types in a table must match what its test slot fetches, or the run stops there. Many rows feed
 * blank, missing or wrongly typed input, as the rules have to give a sensible text for those too.
 */
#include "main/main_shell_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestMainShellRules : public QObject {
    Q_OBJECT
private slots:
    void role_caption_data();
    void role_caption();
    void header_texts_data();
    void header_texts();
    void notifications_status_data();
    void notifications_status();
    void badge_and_tooltips_data();
    void badge_and_tooltips();
    void version_parts_data();
    void version_parts();
    void version_is_older_data();
    void version_is_older();
    void update_notice_data();
    void update_notice();
    void update_link_data();
    void update_link();
};

void TestMainShellRules::role_caption_data()
{
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("caption");
    // The kind and the school are present but empty when not given. Records that lack the fields
    // altogether are built by hand in the rows below.
    const auto user = [](const char *role, const char *kind = "", const char *school = "") {
        return QJsonObject{{"role", role}, {"teacherKind", kind}, {"schoolName", school}};
    };
    QTest::newRow("student") << user("student") << QStringLiteral("Ученик");
    QTest::newRow("theory teacher") << user("teacher", "theory") << QStringLiteral("Преподаватель теории");
    QTest::newRow("instructor") << user("teacher", "instructor") << QStringLiteral("Инструктор");
    // An unknown kind still leaves a teacher, with the plain caption, while an unknown role falls
    // all the way back to the guest.
    QTest::newRow("teacher of no known kind") << user("teacher", "driving") << QStringLiteral("Преподаватель");
    QTest::newRow("admin") << user("admin") << QStringLiteral("Администратор");
    QTest::newRow("superadmin") << user("superadmin") << QStringLiteral("Суперадминистратор");
    QTest::newRow("unknown role") << user("janitor") << QStringLiteral("Гость");
    QTest::newRow("no fields at all") << QJsonObject() << QStringLiteral("Гость");
    // A number where a text is expected reads as an empty text in Qt's JSON classes, so this ends
    // like a missing role.
    QTest::newRow("role of the wrong type") << QJsonObject{{"role", 7}} << QStringLiteral("Гость");
    // The school is trimmed and joined with a middle dot. A school that is blank after trimming
    // adds no dot either, as the next row shows.
    QTest::newRow("with school") << user("student", "", " Автошкола №1 ") << QStringLiteral("Ученик · Автошкола №1");
    QTest::newRow("blank school") << user("admin", "", "   ") << QStringLiteral("Администратор");
    // This is the text "<null>" and not a JSON null, so a check for an empty value alone would
    // print it in the caption.
    QTest::newRow("the server's null school") << user("admin", "", "<null>") << QStringLiteral("Администратор");
}

void TestMainShellRules::role_caption()
{
    QFETCH(QJsonObject, user);
    QFETCH(QString, caption);
    QCOMPARE(ShellRules::role_caption(user), caption);
}

void TestMainShellRules::header_texts_data()
{
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("header_name");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("caption");
    // The spaces around the name are there to be trimmed. The guest row below uses the same
    // record, so only the signed_in flag tells the two cases apart.
    const QJsonObject anna{{"role", "student"}, {"fullName", "  Анна Петрова "}};
    QTest::newRow("guest") << false << QJsonObject() << QStringLiteral("Гость") << QStringLiteral("Здравствуйте")
                           << QStringLiteral("Без входа доступны билеты ПДД");
    // A stale record left behind after sign-out is not shown.
    QTest::newRow("guest with a stale record")
        << false << anna << QStringLiteral("Гость") << QStringLiteral("Здравствуйте")
        << QStringLiteral("Без входа доступны билеты ПДД");
    QTest::newRow("named user") << true << anna << QStringLiteral("Анна Петрова")
                                << QStringLiteral("Здравствуйте, Анна Петрова") << QStringLiteral("Ученик");
    // Without a name the header falls back to a general word, but the greeting drops the name
    // together with its comma. The caption still follows the role.
    QTest::newRow("user without a name") << true << QJsonObject{{"role", "admin"}, {"fullName", "  "}}
                                         << QStringLiteral("Пользователь") << QStringLiteral("Здравствуйте")
                                         << QStringLiteral("Администратор");
    // The name has to be trimmed before it is compared with "<null>", or the spaces around it
    // would let it through.
    QTest::newRow("the server's null name")
        << true << QJsonObject{{"role", "admin"}, {"fullName", " <null> "}} << QStringLiteral("Пользователь")
        << QStringLiteral("Здравствуйте") << QStringLiteral("Администратор");
}

void TestMainShellRules::header_texts()
{
    QFETCH(bool, signed_in);
    QFETCH(QJsonObject, user);
    const ShellRules::HeaderTexts texts = ShellRules::header_texts(signed_in, user);
    // QTEST fetches the expected value from the named column itself, so these three columns need
    // no QFETCH.
    QTEST(texts.header_name, "header_name");
    QTEST(texts.greeting, "greeting");
    QTEST(texts.caption, "caption");
}

void TestMainShellRules::notifications_status_data()
{
    QTest::addColumn<QJsonObject>("status");
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("text");
    // This text is expected in three rows: for a refused permission, for an empty status and for
    // values of the wrong type.
    const QString allow = QStringLiteral("Разрешите уведомления в настройках");
    // The rows fix the order of the checks: signed out first, then offline, then push, then
    // permission, then the plugin. Each row sets something that a later check would answer
    // differently, so swapping two checks shows up here.
    QTest::newRow("signed out beats everything")
        << QJsonObject{{"push_enabled", true}} << false << false
        << QStringLiteral("Войдите, чтобы получать уведомления о занятиях и чате");
    QTest::newRow("offline beats push") << QJsonObject{{"push_enabled", true}} << true << false
                                        << QStringLiteral("Нет сети");
    // Push that is on wins over a refused permission.
    QTest::newRow("push on") << QJsonObject{{"push_enabled", true}, {"notifications_permission", false}} << true << true
                             << QStringLiteral("Уведомления включены");
    // Both reasons hold at once, and the permission is the one that is named.
    QTest::newRow("permission denied") << QJsonObject{{"notifications_permission", false}, {"fcm_available", false}}
                                       << true << true << allow;
    // The missing plugin is reported only because the permission entry is absent here; an absent
    // entry is not the same as a refusal.
    QTest::newRow("no push plugin") << QJsonObject{{"fcm_available", false}} << true << true
                                    << QStringLiteral("Уведомления приходят только в приложении");
    QTest::newRow("nothing known") << QJsonObject() << true << true << allow;
    // The text "yes" does not turn push on, and "no" does not count as a false fcm_available.
    // Neither check applies, so the row ends like the empty status above.
    QTest::newRow("wrong types count as missing")
        << QJsonObject{{"push_enabled", "yes"}, {"fcm_available", "no"}} << true << true << allow;
}

void TestMainShellRules::notifications_status()
{
    QFETCH(QJsonObject, status);
    QFETCH(bool, signed_in);
    QFETCH(bool, online);
    QFETCH(QString, text);
    QCOMPARE(ShellRules::notifications_status_for(status, signed_in, online), text);
}

void TestMainShellRules::badge_and_tooltips_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("none") << 0 << QString() << QStringLiteral("Чаты");
    // A count below zero is treated as zero: no badge and the bare tooltip.
    QTest::newRow("negative") << -4 << QString() << QStringLiteral("Чаты");
    QTest::newRow("seven") << 7 << QStringLiteral("7") << QStringLiteral("Чаты · непрочитанных: 7");
    QTest::newRow("ninety-nine") << 99 << QStringLiteral("99") << QStringLiteral("Чаты · непрочитанных: 99");
    // The badge is cut from 100 on, so 99 is the last number shown in full. The tooltip has room
    // and keeps the exact count.
    QTest::newRow("hundred") << 100 << QStringLiteral("99+") << QStringLiteral("Чаты · непрочитанных: 100");
    QTest::newRow("many") << 12345 << QStringLiteral("99+") << QStringLiteral("Чаты · непрочитанных: 12345");
}

void TestMainShellRules::badge_and_tooltips()
{
    QFETCH(int, count);
    QFETCH(QString, badge);
    QFETCH(QString, tooltip);
    QCOMPARE(ShellRules::badge_text(count), badge);
    QCOMPARE(ShellRules::chat_tooltip(count), tooltip);
    // These two do not depend on the row and simply run again with each one.
    QCOMPARE(ShellRules::settings_tooltip(true), QStringLiteral("Настройки · PIN включён"));
    QCOMPARE(ShellRules::settings_tooltip(false), QStringLiteral("Настройки"));
}

void TestMainShellRules::version_parts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<int>>("parts");
    QTest::newRow("three parts") << "1.2.10" << QList<int>{1, 2, 10};
    QTest::newRow("trimmed") << "  2.0 " << QList<int>{2, 0};
    // An empty piece between two dots is dropped and not read as zero, so "1..2" has two parts.
    QTest::newRow("two dots in a row") << "1..2" << QList<int>{1, 2};
    QTest::newRow("leading and trailing dots") << ".3." << QList<int>{3};
    // Only the digits of each piece are kept: "v1" gives 1, "2b" gives 2 and "rc3" gives 3.
    QTest::newRow("letters ignored") << "v1.2b.rc3" << QList<int>{1, 2, 3};
    // A piece with letters but no digits becomes 0 and keeps its place. If it were dropped like an
    // empty one, the 2 would move up and be compared as the second part.
    QTest::newRow("piece without digits") << "1.beta.2" << QList<int>{1, 0, 2};
    QTest::newRow("empty") << "" << QList<int>{};
    // The value stops at the largest int instead of wrapping round, since a wrapped number could
    // make a huge version look old.
    QTest::newRow("huge piece stops at the int limit") << "99999999999999999999" << QList<int>{2147483647};
}

void TestMainShellRules::version_parts()
{
    QFETCH(QString, value);
    QFETCH(QList<int>, parts);
    QCOMPARE(ShellRules::version_parts(value), parts);
}

void TestMainShellRules::version_is_older_data()
{
    // clang-format off
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("older");
    // The shorter list is filled up with zeros: 1.0 is compared as 1.0.0, and its third part 0 is
    // less than 1.
    QTest::newRow("shorter is older") << "1.0" << "1.0.1" << true;
    // As text "9" would come after "1" and the answer would be the opposite.
    QTest::newRow("numbers, not text") << "1.2.9" << "1.2.10" << true;
    QTest::newRow("ten is not older than nine") << "1.10" << "1.9" << false;
    QTest::newRow("missing part is zero") << "1.1" << "1.1.0" << false;
    QTest::newRow("and the other way") << "1.1.0" << "1.1" << false;
    QTest::newRow("equal") << "1.1.0" << "1.1.0" << false;
    // The first part that differs decides, 2 against 1, however large the later parts are.
    QTest::newRow("newer") << "2.0" << "1.99.99" << false;
    QTest::newRow("unset against any") << "0.0.0" << "0.0.1" << true;
    // An empty text has no parts at all and compares as zero, so neither side is older.
    QTest::newRow("empty against zero") << "" << "0" << false;
    // clang-format on
}

void TestMainShellRules::version_is_older()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, older);
    QCOMPARE(ShellRules::version_is_older(a, b), older);
}

void TestMainShellRules::update_notice_data()
{
    using Action = ShellRules::UpdateNotice::Action;
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("installed");
    // The action is stored in the row as an int, and the test converts the result in the same way
    // before comparing.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    // Wraps the given record the way the rule expects it, under "android". The malformed replies
    // further down are built without it.
    const auto reply = [](const QJsonObject &android) { return QJsonValue(QJsonObject{{"android", android}}); };
    // Starts with a space because it is appended straight after the full stop of the ordinary
    // notice.
    const QString mandatory = QStringLiteral(" Обновление обязательное: эта версия больше не поддерживается.");
    // Hide is the answer when a readable latest version is not newer than the installed one. Keep
    // is for replies that say nothing usable, so a card already on show is left as it is.
    QTest::newRow("same version hides") << reply({{"latest", "1.1.0"}}) << "1.1.0" << int(Action::Hide) << QString()
                                        << QString();
    QTest::newRow("newer without notice")
        << reply({{"latest", " 1.2.0 "}}) << "1.1.0" << int(Action::Show)
        << QStringLiteral("Доступна новая версия — обновите приложение. У вас 1.1.0, доступна 1.2.0.") << QString();
    // The server's own notice is trimmed and given a full stop before the version sentence is
    // added, and the link loses its spaces too.
    QTest::newRow("own notice and link")
        << reply({{"latest", "1.2.0"}, {"notice", " Новая запись на занятия "}, {"url", " https://x.test/a "}})
        << "1.1.0" << int(Action::Show) << QStringLiteral("Новая запись на занятия. У вас 1.1.0, доступна 1.2.0.")
        << QStringLiteral("https://x.test/a");
    // 1.1.0 is older than the oldest supported 1.2.0, so the sentence about a mandatory update
    // follows.
    QTest::newRow("below the oldest supported")
        << reply({{"latest", "1.3.0"}, {"minSupported", "1.2.0"}}) << "1.1.0" << int(Action::Show)
        << QStringLiteral("Доступна новая версия — обновите приложение. У вас 1.1.0, доступна 1.3.0.") + mandatory
        << QString();
    // Being equal to the oldest supported version still counts as supported. The notice appears
    // all the same, because 1.2.0 is older than 1.2.10 when compared by number.
    QTest::newRow("at the oldest supported")
        << reply({{"latest", "1.2.10"}, {"minSupported", "1.2.0"}}) << "1.2.0" << int(Action::Show)
        << QStringLiteral("Доступна новая версия — обновите приложение. У вас 1.2.0, доступна 1.2.10.") << QString();
    // A blank limit means no limit.
    QTest::newRow("blank oldest supported")
        << reply({{"latest", "1.3"}, {"minSupported", "  "}}) << "1.1" << int(Action::Show)
        << QStringLiteral("Доступна новая версия — обновите приложение. У вас 1.1, доступна 1.3.") << QString();
    // 0.0.0 gets no special treatment: it is compared and printed like any other version.
    QTest::newRow("unset installed version") << reply({{"latest", "0.0.1"}}) << "0.0.0" << int(Action::Show)
                                             << QStringLiteral("Доступна новая версия — обновите приложение. "
                                                               "У вас 0.0.0, доступна 0.0.1.")
                                             << QString();
    QTest::newRow("blank latest keeps the card")
        << reply({{"latest", "  "}}) << "1.0" << int(Action::Keep) << QString() << QString();
    // The number 2 is not taken for version "2"; only a text counts.
    QTest::newRow("latest of the wrong type")
        << reply({{"latest", 2}}) << "1.0" << int(Action::Keep) << QString() << QString();
    QTest::newRow("no android entry") << QJsonValue(QJsonObject{{"ios", QJsonObject{{"latest", "9"}}}}) << "1.0"
                                      << int(Action::Keep) << QString() << QString();
    QTest::newRow("android not a record")
        << QJsonValue(QJsonObject{{"android", "9.0"}}) << "1.0" << int(Action::Keep) << QString() << QString();
    QTest::newRow("reply not a record") << QJsonValue(QJsonArray{1, 2}) << "1.0" << int(Action::Keep) << QString()
                                        << QString();
    // A default QJsonValue is a JSON null, which must be answered like any other reply that is not
    // a record.
    QTest::newRow("null reply") << QJsonValue() << "1.0" << int(Action::Keep) << QString() << QString();
}

void TestMainShellRules::update_notice()
{
    QFETCH(QJsonValue, data);
    QFETCH(QString, installed);
    QFETCH(int, action);
    QFETCH(QString, text);
    QFETCH(QString, url);
    const ShellRules::UpdateNotice notice = ShellRules::update_notice_for(data, installed);
    QCOMPARE(int(notice.action), action);
    // Text and link are compared for Hide and Keep as well, so the rule has to leave both empty in
    // those cases.
    QCOMPARE(notice.text, text);
    QCOMPARE(notice.url, url);
}

void TestMainShellRules::update_link_data()
{
    // clang-format off
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    // Has to be the same address as the literal that update_link passes to the rule, or the
    // fallback rows fail.
    const QString fallback = QStringLiteral("https://fallback.test/download");
    QTest::newRow("https") << " https://x.test/app.apk " << "https://x.test/app.apk";
    QTest::newRow("http") << "http://x.test/page" << "http://x.test/page";
    // The scheme is matched without regard to case, and the opened link comes back with it in
    // small letters.
    QTest::newRow("scheme in capitals") << "HTTPS://x.test/p" << "https://x.test/p";
    QTest::newRow("empty") << "" << fallback;
    // From here on the rows hold links that must not be opened as given: other schemes, an https
    // link without a host and a text without a scheme. Each is replaced by the fallback, and none
    // is repaired.
    QTest::newRow("javascript") << "javascript:alert(1)" << fallback;
    QTest::newRow("local file") << "file:///sdcard/evil.apk" << fallback;
    QTest::newRow("android intent") << "intent://x.test#Intent;end" << fallback;
    QTest::newRow("no host") << "https:///path" << fallback;
    QTest::newRow("no scheme") << "x.test/app" << fallback;
    // clang-format on
}

void TestMainShellRules::update_link()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    QCOMPARE(ShellRules::update_link_to_open(link, QStringLiteral("https://fallback.test/download")), opened);
}

// The rules need no widgets, so the test runs with a core application and without a display.
QTEST_GUILESS_MAIN(TestMainShellRules)
#include "tst_main_shell_rules.moc"
