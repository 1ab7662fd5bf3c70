// The users manager and the user editor against the fake school: modes by permission, counts,
// stale and folded loads, block and credentials on the wire, and saves that clear what was
// emptied.
#include "api_fixture.h"
#include "staff/staff_records.h"
#include "staff/user_editor_model.h"
#include "staff/users_manage_model.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

class TestStaffModels : public QObject, private ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { stop_api(); }

    void modes_follow_permissions_data();
    void modes_follow_permissions();
    void lists_and_counts();
    void switching_mode_drops_the_earlier_reply();
    void a_load_asked_during_one_runs_once_after();
    void guest_and_refused_make_no_request();
    void block_and_unblock_on_the_wire();
    void deletes_on_the_wire();
    void credentials_handed_over();
    void editor_creates_and_saves();
    void editor_failure_keeps_the_form();

private:
    StaffContext context();
    void add_students(int count);

    QString role_ = QStringLiteral("admin");
    bool signed_in_ = true;
    bool manage_ = true, teachers_ = true, admins_ = true;
};

void TestStaffModels::init()
{
    QVERIFY(start_api(QStringLiteral("tok"), QStringLiteral("refresh"), true));
    role_ = QStringLiteral("admin");
    signed_in_ = manage_ = teachers_ = admins_ = true;
    SchoolModel &school = school_->model();
    SchoolModel::Account self{
        "self",
        "self",
        QJsonObject{{"id", SELF}, {"role", "admin"}, {"fullName", "Я"}},
        QJsonObject{{"canManageUsers", true}, {"canCreateTeachers", true}, {"canCreateAdmins", true}},
        {},
        {}};
    school.add_account(self);
    school.add_user(QJsonObject{{"id", "t1"}, {"role", "teacher"}, {"fullName", "Сергей"}, {"teacherKind", "theory"}});
}

StaffContext TestStaffModels::context()
{
    return {ApiRoute(api_.get()),       [this] { return signed_in_; }, [this] { return role_; },
            [this] { return manage_; }, [this] { return teachers_; },  [this] { return admins_; }};
}

void TestStaffModels::add_students(int count)
{
    for (int i = 1; i <= count; ++i)
        school_->model().add_user(QJsonObject{{"id", QStringLiteral("s%1").arg(i)},
                                              {"role", "student"},
                                              {"fullName", QStringLiteral("Ученик %1").arg(i)},
                                              {"login", QStringLiteral("st%1").arg(i)}});
}

void TestStaffModels::modes_follow_permissions_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("teachers");
    QTest::addColumn<bool>("admins");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("allowed");
    // clang-format off
    QTest::newRow("teacher") << "teacher" << false << false << "admins" << "students" << QStringList{"students"};
    QTest::newRow("only teachers") << "student" << true << false << "students" << "teachers" << QStringList{"teachers"};
    QTest::newRow("everything") << "superadmin" << true << true << " admins " << "admins" << QStringList{"students", "teachers", "admins"};
    QTest::newRow("nothing falls back") << "student" << false << false << "teachers" << "students" << QStringList{};
    // clang-format on
}

void TestStaffModels::modes_follow_permissions()
{
    QFETCH(QString, role);
    QFETCH(bool, teachers);
    QFETCH(bool, admins);
    QFETCH(QString, asked);
    QFETCH(QString, mode);
    QFETCH(QStringList, allowed);
    role_ = role;
    teachers_ = teachers;
    admins_ = admins;
    UsersManageModel model(context());
    QCOMPARE(model.allowed_modes(), allowed);
    QCOMPARE(model.normalize(asked), mode);
}

void TestStaffModels::lists_and_counts()
{
    add_students(60);
    school_->model().add_user(QJsonObject{{"id", "odd"}, {"role", "student"}, {"fullName", "Без логина"}});
    UsersManageModel model(context());
    QSignalSpy lists(&model, &UsersManageModel::list_changed);
    model.start();
    QTRY_VERIFY(!model.loading());
    QCOMPARE(model.entries().size(), 50); // one page
    QCOMPARE(model.status(), QStringLiteral("Найдено: 50"));
    const QUrlQuery first(server_->requests_to("/students").last().query_text());
    QCOMPARE(first.toString(), QStringLiteral("limit=50&offset=0"));

    model.search(QStringLiteral("  Ученик 5 "));
    QTRY_VERIFY(!model.loading());
    QCOMPARE(QUrlQuery(server_->requests_to("/students").last().query_text()).queryItemValue("q", QUrl::FullyDecoded),
             QStringLiteral("Ученик 5"));
    QCOMPARE(model.entries().size(), 11); // 5, 50-59

    // A reply whose list holds a text counts only the accounts shown.
    server_->route("GET", "/teachers",
                   FakeReply::json(200, QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "a"}}, "x"}}}));
    model.press_mode(QStringLiteral("teachers"));
    QTRY_VERIFY(!model.loading());
    QCOMPARE(model.entries().size(), 1);
    QCOMPARE(model.status(), QStringLiteral("Найдено: 1"));

    server_->route("GET", "/admins", FakeReply::json(200, QJsonObject{{"other", QJsonArray{}}}));
    model.press_mode(QStringLiteral("admins"));
    QTRY_VERIFY(!model.loading());
    QVERIFY(model.note() == UsersManageModel::Note::Empty);

    server_->route("GET", "/admins", FakeReply::error(500, "SERVER_ERROR", "Сбой базы"));
    QCoro::waitFor(model.load());
    QVERIFY(model.note() == UsersManageModel::Note::Failed);
    QCOMPARE(model.status(), QStringLiteral("Сбой базы"));
    QVERIFY(model.status_error());
}

void TestStaffModels::switching_mode_drops_the_earlier_reply()
{
    add_students(3);
    server_->route(
        "GET", "/students",
        FakeReply::json(200, QJsonObject{{"students", QJsonArray{QJsonObject{{"id", "late"}}}}}).after_ms(200));
    UsersManageModel model(context());
    model.start();
    model.press_mode(QStringLiteral("teachers"));
    QTRY_VERIFY(!model.loading());
    QTest::qWait(300); // the students reply arrives and is dropped
    QCOMPARE(model.mode(), QStringLiteral("teachers"));
    QCOMPARE(model.entries().size(), 1);
    QCOMPARE(model.entries().first().value("id").toString(), QStringLiteral("t1"));
}

void TestStaffModels::a_load_asked_during_one_runs_once_after()
{
    add_students(2);
    server_->route("GET", "/students", [this](const RecordedRequest &) {
        server_->unroute("GET", "/students");
        return FakeReply::json(200, QJsonObject{{"students", QJsonArray{}}}).after_ms(100);
    });
    UsersManageModel model(context());
    model.start();
    model.load();
    model.load();
    QTRY_COMPARE(server_->requests_to("/students").size(), 2);
    QTRY_VERIFY(!model.loading());
    QTest::qWait(50);
    QCOMPARE(server_->requests_to("/students").size(), 2);
    QCOMPARE(model.entries().size(), 2); // the second load, after the first
}

void TestStaffModels::guest_and_refused_make_no_request()
{
    signed_in_ = false;
    UsersManageModel guest(context());
    guest.start();
    QVERIFY(guest.note() == UsersManageModel::Note::Guest);
    QCOMPARE(guest.status(), QStringLiteral("Требуется вход"));
    signed_in_ = true;
    role_ = QStringLiteral("student");
    teachers_ = admins_ = false;
    UsersManageModel refused(context());
    refused.start();
    QVERIFY(refused.note() == UsersManageModel::Note::Forbidden);
    QCOMPARE(refused.status(), QStringLiteral("Недостаточно прав"));
    QVERIFY(server_->requests().isEmpty());
}

void TestStaffModels::block_and_unblock_on_the_wire()
{
    const QString odd = QStringLiteral("ид 7/б");
    school_->model().add_user(QJsonObject{{"id", odd}, {"role", "student"}, {"fullName", "Странный"}});
    UsersManageModel model(context());
    QSignalSpy toasts(&model, &UsersManageModel::toast);
    model.start();
    QTRY_VERIFY(!model.loading());
    QCoro::waitFor(model.set_active(school_->model().user(odd), false));
    RecordedRequest patch;
    for (const RecordedRequest &request : server_->requests()) {
        if (request.method == "PATCH")
            patch = request;
    }
    QCOMPARE(patch.target, QByteArray("/users/%D0%B8%D0%B4%207%2F%D0%B1"));
    QCOMPARE(patch.json(), QJsonObject({{"active", false}}));
    QVERIFY(!school_->model().user(odd).value("active").toBool(true));
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Готово"));
    QTRY_VERIFY(!model.loading()); // and the list came again

    // A role without the right is refused by the school, and the list stays.
    school_->model().add_account({"self", "self", school_->model().user(SELF), QJsonObject{}, {}, {}});
    QCoro::waitFor(model.set_active(school_->model().user(odd), true));
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Недостаточно прав"));
    QVERIFY(toasts.last().at(1).toBool());
}

void TestStaffModels::deletes_on_the_wire()
{
    const QString odd = QStringLiteral("ид 7/б");
    school_->model().add_user(QJsonObject{{"id", odd}, {"role", "student"}, {"fullName", "Странный"}});
    const ApiRoute route(api_.get());
    QVERIFY(QCoro::waitFor(route.send(StaffRecords::delete_call(odd, false))).ok);
    const RecordedRequest block = server_->requests().last();
    QCOMPARE(block.method, QByteArray("DELETE"));
    QCOMPARE(block.target, QByteArray("/users/%D0%B8%D0%B4%207%2F%D0%B1"));
    QCOMPARE(block.body, QByteArray("{}"));
    QVERIFY(school_->model().has_user(odd));
    QVERIFY(!school_->model().user(odd).value("active").toBool(true));

    QVERIFY(QCoro::waitFor(route.send(StaffRecords::delete_call(odd, true))).ok);
    const RecordedRequest hard = server_->requests().last();
    QCOMPARE(hard.target, QByteArray("/users/%D0%B8%D0%B4%207%2F%D0%B1?hard=true"));
    QVERIFY(hard.body.isEmpty());
    QVERIFY(!school_->model().has_user(odd));
}

void TestStaffModels::credentials_handed_over()
{
    add_students(1);
    UsersManageModel model(context());
    QSignalSpy toasts(&model, &UsersManageModel::toast);
    QSignalSpy ready(&model, &UsersManageModel::credentials_ready);
    QCoro::waitFor(model.fetch_credentials(QJsonObject{{"fullName", "Без id"}}));
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Не указан пользователь"));
    QVERIFY(server_->requests().isEmpty());

    QCoro::waitFor(model.fetch_credentials(school_->model().user("s1")));
    QCOMPARE(server_->requests_to("/users/s1/credentials").first().json(),
             QJsonObject({{"includeQr", true}, {"tab", "instructor"}}));
    QCOMPARE(ready.size(), 1);
    const QJsonObject credentials = ready.first().at(0).toJsonObject();
    QCOMPARE(credentials.value("login").toString(), QStringLiteral("st1"));
    QCOMPARE(credentials.value("fullName").toString(), QStringLiteral("Ученик 1"));
    QVERIFY(!credentials.value("password").toString().isEmpty());
    // The handed-out data signs in.
    QCOMPARE(school_->model().account("st1")->password, credentials.value("password").toString());

    server_->route("POST", "/users/s1/credentials", FakeReply::json(200, QJsonArray{1}));
    QCoro::waitFor(model.fetch_credentials(school_->model().user("s1")));
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Сервер не вернул данные для входа"));
}

void TestStaffModels::editor_creates_and_saves()
{
    UserEditorModel editor(context());
    QSignalSpy created(&editor, &UserEditorModel::created);
    QSignalSpy updated(&editor, &UserEditorModel::updated);
    editor.setup(QStringLiteral("admins"));
    EditorForm typed;
    typed.full_name = QStringLiteral(" Ольга ");
    QCoro::waitFor(editor.submit(typed));
    QVERIFY(server_->requests().isEmpty()); // no school id: refused here
    typed.school_id = QStringLiteral("school-1");
    QCoro::waitFor(editor.submit(typed));
    QCOMPARE(server_->requests_to("/admins").first().json(),
             QJsonObject({{"fullName", "Ольга"}, {"schoolId", "school-1"}}));
    QCOMPARE(created.size(), 1);
    const QJsonObject credentials = created.first().at(0).toJsonObject();
    QCOMPARE(credentials.value("fullName").toString(), QStringLiteral("Ольга"));
    QVERIFY(!credentials.value("id").toString().isEmpty());

    // An edit that empties the phone and the group clears them on the server.
    school_->model().add_user(
        QJsonObject{{"id", "s9"}, {"role", "student"}, {"fullName", "Пётр"}, {"phone", "+7 1"}, {"groupId", "g1"}});
    UserEditorModel edit(context());
    QSignalSpy saved(&edit, &UserEditorModel::updated);
    edit.open_edit(school_->model().user("s9"));
    EditorForm changed;
    changed.full_name = QStringLiteral("Пётр Иванов");
    changed.active = true;
    manage_ = false; // without the right, no `active`
    QCoro::waitFor(edit.submit(changed));
    QCOMPARE(server_->requests_to("/users/s9").first().json(),
             QJsonObject({{"fullName", "Пётр Иванов"}, {"phone", ""}, {"groupId", ""}}));
    const QJsonObject stored = school_->model().user("s9");
    QVERIFY(!stored.contains("phone"));
    QVERIFY(!stored.contains("groupId"));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().at(0).toJsonObject().value("fullName").toString(), QStringLiteral("Пётр Иванов"));
    Q_UNUSED(updated);
}

void TestStaffModels::editor_failure_keeps_the_form()
{
    school_->model().add_account({"taken", "x", QJsonObject{{"id", "u-taken"}, {"role", "student"}}, {}, {}, {}});
    UserEditorModel editor(context());
    QSignalSpy failed(&editor, &UserEditorModel::failed);
    QSignalSpy created(&editor, &UserEditorModel::created);
    editor.setup(QStringLiteral("students"));
    EditorForm typed;
    typed.full_name = QStringLiteral("Новый");
    typed.login = QStringLiteral("taken");
    QCoro::Task<> first = editor.submit(typed);
    QCoro::waitFor(editor.submit(typed)); // a second press while busy sends nothing
    QCoro::waitFor(std::move(first));
    QCOMPARE(server_->requests_to("/students").size(), 1);
    QCOMPARE(failed.last().at(0).toString(), QStringLiteral("Логин уже занят"));
    QCOMPARE(created.size(), 0);
    QVERIFY(!editor.busy());
}

QTEST_GUILESS_MAIN(TestStaffModels)
#include "tst_staff_models.moc"
