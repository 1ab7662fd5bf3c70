// Staff records, calls and the user editor's bodies: pure, so every role's body is a table row.
#include "staff/staff_records.h"
#include "staff/user_editor_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace StaffRecords;

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

EditorForm form(const QString &name)
{
    EditorForm form;
    form.full_name = name;
    return form;
}

} // namespace

class TestStaffRules : public QObject {
    Q_OBJECT
private slots:
    void create_bodies_data();
    void create_bodies();
    void edit_bodies_data();
    void edit_bodies();
    void calls_encode_ids_data();
    void calls_encode_ids();
    void list_replies();
    void role_captions_data();
    void role_captions();
    void credentials_records();
    void error_texts_data();
    void error_texts();
};

void TestStaffRules::create_bodies_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("theory_kind");
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("body"); // compact JSON, or the error
    // clang-format off
    QTest::newRow("student, generated sign-in") << "students" << "  Иван Петров " << "" << "" << "" << false << "" << R"({"fullName":"Иван Петров"})";
    QTest::newRow("student, password kept as typed") << "students" << "Иван" << " ivan " << " p a s " << " +7 900 " << false << "" << R"({"fullName":"Иван","login":"ivan","password":" p a s ","phone":"+7 900"})";
    QTest::newRow("teacher, instructor by default") << "teachers" << "Сергей" << "" << "" << "" << false << "" << R"({"fullName":"Сергей","kind":"instructor"})";
    QTest::newRow("teacher, theory") << "teachers" << "Анна" << "" << "" << "" << true << "" << R"({"fullName":"Анна","kind":"theory"})";
    QTest::newRow("admin with school") << "admins" << "Мария" << "" << "" << "" << false << " school-1 " << R"({"fullName":"Мария","schoolId":"school-1"})";
    QTest::newRow("admin without school") << "admins" << "Мария" << "" << "" << "" << false << "  " << "Для администратора укажите ID автошколы";
    QTest::newRow("blank name first") << "admins" << "   " << "" << "" << "" << false << "" << "Укажите ФИО";
    QTest::newRow("unknown mode is students") << " other " << "Иван" << "" << "" << "" << true << "x" << R"({"fullName":"Иван"})";
    // clang-format on
}

void TestStaffRules::create_bodies()
{
    QFETCH(QString, mode);
    QFETCH(QString, name);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, phone);
    QFETCH(bool, theory_kind);
    QFETCH(QString, school);
    QFETCH(QString, body);
    EditorForm typed = form(name);
    typed.login = login;
    typed.password = password;
    typed.phone = phone;
    typed.theory_kind = theory_kind;
    typed.school_id = school;
    const UserEditorRules::Result result = UserEditorRules::create_body(mode, typed);
    if (body.startsWith('{'))
        QCOMPARE(QString::fromUtf8(QJsonDocument(result.body).toJson(QJsonDocument::Compact)),
                 QString::fromUtf8(QJsonDocument(json(body.toUtf8().constData())).toJson(QJsonDocument::Compact)));
    else
        QCOMPARE(result.error, body);
}

void TestStaffRules::edit_bodies_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("manages");
    QTest::addColumn<QString>("body");
    // clang-format off
    QTest::newRow("student keeps values") << R"({"id":"u1","role":"student","phone":"1","groupId":"g1"})" << " 2 " << "g2" << true << R"({"active":true,"fullName":"Иван","groupId":"g2","phone":"2"})";
    QTest::newRow("cleared fields are sent empty") << R"({"id":"u1","phone":"1","groupId":"g1","teacherTheoryId":"t"})" << "" << " " << false << R"({"fullName":"Иван","groupId":"","phone":""})";
    QTest::newRow("never set, not sent") << R"({"id":"u1","role":"student"})" << "" << "" << false << R"({"fullName":"Иван"})";
    QTest::newRow("teacher sends no student keys") << R"({"id":"u2","role":"teacher","groupId":"g1"})" << "5" << "g2" << false << R"({"fullName":"Иван","phone":"5"})";
    QTest::newRow("no id") << R"({"role":"student"})" << "" << "" << true << "Не найден пользователь";
    // clang-format on
}

void TestStaffRules::edit_bodies()
{
    QFETCH(QString, record);
    QFETCH(QString, phone);
    QFETCH(QString, group);
    QFETCH(bool, manages);
    QFETCH(QString, body);
    const QJsonObject user = json(record.toUtf8().constData());
    EditorForm typed = form(QStringLiteral(" Иван "));
    typed.phone = phone;
    typed.group = group;
    typed.theory = QString(); // the theory teacher emptied where there was one
    const UserEditorRules::Result result =
        UserEditorRules::edit_body(user, mode_of_role(text(user, "role")), typed, manages);
    if (!body.startsWith('{')) {
        QCOMPARE(result.error, body);
        return;
    }
    QJsonObject expected = json(body.toUtf8().constData());
    if (!text(user, "teacherTheoryId").isEmpty())
        expected.insert("teacherTheoryId", "");
    QCOMPARE(result.body, expected);
}

void TestStaffRules::calls_encode_ids_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "u-1"
                           << "/users/u-1";
    QTest::newRow("space, slash, Cyrillic") << "a b/ж"
                                            << "/users/a%20b%2F%D0%B6";
    QTest::newRow("query marks") << "x?hard=true#"
                                 << "/users/x%3Fhard%3Dtrue%23";
}

void TestStaffRules::calls_encode_ids()
{
    QFETCH(QString, id);
    QFETCH(QString, path);
    QCOMPARE(edit_call(id, {}).path, path);
    QCOMPARE(credentials_call(id).path, path + "/credentials");
    const ApiCall hard = delete_call(id, true);
    QCOMPARE(hard.method, QStringLiteral("DELETE"));
    QCOMPARE(hard.query.size(), 1);
    QCOMPARE(hard.query.first().second.toString(), QStringLiteral("true"));
    QVERIFY(hard.body.isNull());
    const ApiCall block = delete_call(id, false);
    QVERIFY(block.query.isEmpty());
    QCOMPARE(block.body, QJsonValue(QJsonObject()));
    for (const QString &unusable : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        QVERIFY(!edit_call(unusable, {}).sendable);
        QVERIFY(!delete_call(unusable, true).sendable);
        QVERIFY(!credentials_call(unusable).sendable);
    }
    const ApiCall list = list_call("teachers", 50, 0, "  ");
    QCOMPARE(list.path, QStringLiteral("/teachers"));
    QCOMPARE(list.query.size(), 2); // a search of spaces sends no q
    QCOMPARE(list_call("admins", 50, 0, " Ма ").query.last().second.toString(), QStringLiteral("Ма"));
}

void TestStaffRules::list_replies()
{
    QCOMPARE(list_entries(json(R"({"items":[{"id":"a"},"text",{"id":"b"}]})")).size(), 2);
    QCOMPARE(list_entries(json(R"({"teachers":"no","users":[{"id":"a"}]})")).size(), 1);
    QVERIFY(list_entries(json(R"({"other":[{"id":"a"}]})")).isEmpty());
    QVERIFY(list_entries(QJsonArray{QJsonObject{}}).isEmpty());
    QCOMPARE(total_of(json(R"({"students":[],"total":12.9})"), 0), 12);
    QCOMPARE(total_of(json(R"({"students":[],"total":"12"})"), 3), 3);
    QVERIFY(active(json(R"({})")));
    QVERIFY(!active(json(R"({"active":false})")));
    QCOMPARE(mode_of_role("superadmin"), ADMINS);
    QCOMPARE(mode_of_role(""), STUDENTS);
}

void TestStaffRules::role_captions_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("caption");
    QTest::newRow("student") << R"({"role":"student","teacherKind":"theory"})"
                             << "Ученик";
    QTest::newRow("theory") << R"({"role":"teacher","teacherKind":"theory"})"
                            << "Преподаватель теории";
    QTest::newRow("instructor") << R"({"role":"teacher","teacherKind":"instructor"})"
                                << "Инструктор";
    QTest::newRow("teacher") << R"({"role":"teacher"})"
                             << "Учитель";
    QTest::newRow("admin") << R"({"role":"admin"})"
                           << "Администратор";
    QTest::newRow("super") << R"({"role":"superadmin"})"
                           << "Суперадминистратор";
    QTest::newRow("none") << R"({"role":"guest"})"
                          << "";
}

void TestStaffRules::role_captions()
{
    QFETCH(QString, record);
    QFETCH(QString, caption);
    QCOMPARE(role_caption(json(record.toUtf8().constData())), caption);
}

void TestStaffRules::credentials_records()
{
    const QJsonObject record = json(R"({"id":"u1","login":"ivan","fullName":"Иван"})");
    const QJsonObject flat = credentials_for(json(R"({"password":"p"})"), record);
    QCOMPARE(flat.value("login").toString(), QStringLiteral("ivan"));
    QCOMPARE(flat.value("fullName").toString(), QStringLiteral("Иван"));
    QCOMPARE(credentials_for(json(R"({"login":"other"})"), QJsonObject()).value("fullName").toString(), QString());
    QCOMPARE(credentials_for(json(R"({"login":"other"})"), record).value("login").toString(), QStringLiteral("other"));

    const QJsonObject nested = credentials_after_create(
        json(R"({"credentials":{"password":"p"},"user":{"id":"u9","login":"new","fullName":"Новый"}})"), " Набрано ");
    QCOMPARE(nested.value("password").toString(), QStringLiteral("p"));
    QCOMPARE(nested.value("login").toString(), QStringLiteral("new"));
    QCOMPARE(nested.value("fullName").toString(), QStringLiteral("Новый"));
    QCOMPARE(nested.value("id").toString(), QStringLiteral("u9"));
    const QJsonObject kept =
        credentials_after_create(json(R"({"credentials":{"login":"own"},"user":{"login":"new"}})"), "Имя");
    QCOMPARE(kept.value("login").toString(), QStringLiteral("own"));
    QCOMPARE(kept.value("fullName").toString(), QStringLiteral("Имя"));
    const QJsonObject bare = credentials_after_create(QJsonValue(), " Имя ");
    QCOMPARE(bare, QJsonObject({{"fullName", "Имя"}}));
}

void TestStaffRules::error_texts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QString>("editor");
    // clang-format off
    QTest::newRow("none") << "" << "" << "Ошибка запроса" << "Ошибка запроса";
    QTest::newRow("network") << "NETWORK_ERROR" << "x" << "Сервер недоступен" << "Сервер недоступен";
    QTest::newRow("timeout") << "TIMEOUT" << "x" << "Сервер недоступен" << "Сервер недоступен";
    QTest::newRow("forbidden") << "FORBIDDEN" << "x" << "Недостаточно прав" << "Недостаточно прав для этого действия";
    QTest::newRow("expired") << "TOKEN_EXPIRED" << "x" << "Сессия истекла — войдите снова" << "x";
    QTest::newRow("conflict") << "CONFLICT" << "Занят" << "Занят" << "Логин уже занят";
    QTest::newRow("validation") << "VALIDATION_ERROR" << "" << "Ошибка запроса" << "Проверьте введённые данные";
    QTest::newRow("server message") << "SERVER_ERROR" << "Сбой" << "Сбой" << "Сбой";
    QTest::newRow("no message") << "SERVER_ERROR" << "" << "Ошибка запроса" << "Не удалось сохранить";
    // clang-format on
}

void TestStaffRules::error_texts()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, staff);
    QFETCH(QString, editor);
    const ApiOutcome outcome = ApiOutcome::failure(400, code, message);
    QCOMPARE(staff_error_text(outcome), staff);
    QCOMPARE(editor_error_text(outcome), editor);
}

QTEST_GUILESS_MAIN(TestStaffRules)
#include "tst_staff_rules.moc"
