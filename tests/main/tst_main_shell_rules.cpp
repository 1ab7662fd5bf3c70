#include "main/main_shell_rules.h"

#include <QJsonObject>
#include <QTest>

class TestMainShellRules : public QObject {
    Q_OBJECT
private slots:
    void role_caption_data();
    void role_caption();
    void header_texts_data();
    void header_texts();
};

void TestMainShellRules::role_caption_data()
{
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("caption");
    const auto user = [](const char *role, const char *kind = "", const char *school = "") {
        return QJsonObject{{"role", role}, {"teacherKind", kind}, {"schoolName", school}};
    };
    QTest::newRow("student") << user("student") << QStringLiteral("Ученик");
    QTest::newRow("theory teacher") << user("teacher", "theory") << QStringLiteral("Преподаватель теории");
    QTest::newRow("instructor") << user("teacher", "instructor") << QStringLiteral("Инструктор");
    QTest::newRow("teacher of no known kind") << user("teacher", "driving") << QStringLiteral("Преподаватель");
    QTest::newRow("admin") << user("admin") << QStringLiteral("Администратор");
    QTest::newRow("superadmin") << user("superadmin") << QStringLiteral("Суперадминистратор");
    QTest::newRow("unknown role") << user("janitor") << QStringLiteral("Гость");
    QTest::newRow("no fields at all") << QJsonObject() << QStringLiteral("Гость");
    QTest::newRow("role of the wrong type") << QJsonObject{{"role", 7}} << QStringLiteral("Гость");
    QTest::newRow("with school") << user("student", "", " Автошкола №1 ")
                                 << QStringLiteral("Ученик · Автошкола №1");
    QTest::newRow("blank school") << user("admin", "", "   ") << QStringLiteral("Администратор");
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
    const QJsonObject anna{{"role", "student"}, {"fullName", "  Анна Петрова "}};
    QTest::newRow("guest") << false << QJsonObject() << QStringLiteral("Гость") << QStringLiteral("Здравствуйте")
                           << QStringLiteral("Без входа доступны билеты ПДД");
    // A stale record left behind after sign-out is not shown.
    QTest::newRow("guest with a stale record") << false << anna << QStringLiteral("Гость")
                                               << QStringLiteral("Здравствуйте")
                                               << QStringLiteral("Без входа доступны билеты ПДД");
    QTest::newRow("named user") << true << anna << QStringLiteral("Анна Петрова")
                                << QStringLiteral("Здравствуйте, Анна Петрова") << QStringLiteral("Ученик");
    QTest::newRow("user without a name") << true << QJsonObject{{"role", "admin"}, {"fullName", "  "}}
                                         << QStringLiteral("Пользователь") << QStringLiteral("Здравствуйте")
                                         << QStringLiteral("Администратор");
}

void TestMainShellRules::header_texts()
{
    QFETCH(bool, signed_in);
    QFETCH(QJsonObject, user);
    const ShellRules::HeaderTexts texts = ShellRules::header_texts(signed_in, user);
    QTEST(texts.header_name, "header_name");
    QTEST(texts.greeting, "greeting");
    QTEST(texts.caption, "caption");
}

QTEST_GUILESS_MAIN(TestMainShellRules)
#include "tst_main_shell_rules.moc"
