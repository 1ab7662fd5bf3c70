// The content section's model without a widget, over the real API client against the fake
// school: what a load leaves in its state, where a form's change ends, and the replay.
#include "api_fixture.h"
#include "fake_school.h"
#include "fake_school_server.h"
#include "file_size_limit.h"
#include "services/api_client.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_model.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using SaveEnd = ContentTabModel::SaveEnd;
using ListMode = ContentTabModel::ListMode;

// Each test gets a fresh server, client and pair of cache files from init(), builds its model with
// make(), drives it with start(), save() or a health check, and waits in settle() before it
// compares. Results are read in three places: the model's getters, a new cache() over the same
// files, and the requests the server recorded. The model is a local of its test, so it is gone
// before cleanup() frees the files that its cache callback reaches.
class TestContentTabModel : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loads_data();
    void loads();
    void a_reply_without_its_list_keeps_what_is_saved_data();
    void a_reply_without_its_list_keeps_what_is_saved();
    void saves_data();
    void saves();
    void requests_go_through_the_hook();
    void lists_are_merged_with_the_queue_and_saved_alike_data();
    void lists_are_merged_with_the_queue_and_saved_alike();
    void replay_sends_oldest_first_and_stops_at_a_failure();

private:
    std::unique_ptr<ContentTabModel> make(ApiHook hook = {});
    // Builds a new cache per call. The state lives in the two file objects, so what a test writes
    // through one shows in the next, and the model's callback hands out the same view. Both
    // pointers must be set when this is called.
    ContentCache cache() { return ContentCache(*snapshots_, *queue_, *clock_); }
    // Blocks until the health answer is in. Tests that skip this call run as offline, which the
    // offline rows rely on.
    void go_online() { QCoro::waitFor(api_->check_health()); }
    void go_offline()
    {
        server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
        go_online();
        server_->unroute("GET", "/health");
    }
    // Runs the model's tasks and what they start until neither a load nor a replay runs.
    static void settle(ContentTabModel &model) { QTRY_VERIFY(!model.loading() && !model.syncing()); }
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;

    std::unique_ptr<ContentSnapshotFile> snapshots_;
    std::unique_ptr<ContentQueueFile> queue_;
    // Toast texts in order of arrival, from a model built by make().
    QStringList toasts_;
};

void TestContentTabModel::init()
{
    // Runs first because the lines below reach through the fixture's school, folder and clock.
    QVERIFY(start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1"), true));
    // The same id that make() puts in the user record and that the tests bind as the cache's
    // owner.
    school_->model().add_user(QJsonObject{{"id", SELF}, {"role", "teacher"}, {"fullName", "Я"}});
    snapshots_ = std::make_unique<ContentSnapshotFile>(dir_->folder());
    queue_ = std::make_unique<ContentQueueFile>(dir_->folder(), *clock_);
    toasts_.clear();
}

void TestContentTabModel::cleanup()
{
    // The files go before stop_api() because they were built over the fixture's folder, and the
    // queue over its clock.
    queue_.reset();
    snapshots_.reset();
    stop_api();
}

std::unique_ptr<ContentTabModel> TestContentTabModel::make(ApiHook hook)
{
    // The callbacks describe one fixed teacher, with the record and the role in agreement. The
    // cache is handed over as a factory, so the model sees whatever files this object holds at the
    // moment of the call. With an empty hook the requests reach the fake server.
    ContentModelContext context{*api_,
                                *clock_,
                                [this] { return cache(); },
                                [] { return true; },
                                [] {
                                    return QJsonObject{{"id", SELF}, {"role", "teacher"}};
                                },
                                [] { return QStringLiteral("teacher"); },
                                std::move(hook)};
    // The section name is also the tab in the model's requests and the first argument of the cache
    // calls, so seeded records must use the same word.
    auto model =
        std::make_unique<ContentTabModel>(QStringLiteral("instructor"), QStringLiteral("teacherInstructorId"), context);
    // Connected before the caller can run start(), so no toast from the first load is missed.
    connect(model.get(), &ContentTabModel::toast, this, [this](ToastKind, const QString &text) { toasts_ << text; });
    return model;
}

// Copies the exact matches in the order the server recorded them, which the replay test depends
// on. The list is empty when nothing matches.
QList<RecordedRequest> TestContentTabModel::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : server_->requests()) {
        if (r.method == method && r.path() == path)
            out << r;
    }
    return out;
}

void TestContentTabModel::loads_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<int>("materials_status"); // 0: the school's own answer
    QTest::addColumn<int>("materials"); // shown afterwards
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("status");
    // clang-format off
    QTest::newRow("offline, nothing cached") << false << false << 0 << 0 << "" << int(ListMode::Offline) << ContentTabModel::STATUS_OFFLINE;
    // With a saved list there is something to draw, so the mode is Normal while the status line
    // still says offline. Offline mode is expected just where there is neither a connection nor a
    // snapshot.
    QTest::newRow("offline, cached") << false << true << 0 << 1 << "" << int(ListMode::Normal) << ContentTabModel::STATUS_OFFLINE;
    QTest::newRow("online") << true << false << 0 << 2 << "" << int(ListMode::Normal) << "";
    // The 503 has an empty body, so the error text can't come from the server. The 500 in the next
    // row carries a message, and that message is what must be shown.
    QTest::newRow("online, server fails, cached") << true << true << 503 << 1 << "Сервер недоступен" << int(ListMode::Normal) << "";
    QTest::newRow("online, server fails") << true << false << 500 << 0 << "упало" << int(ListMode::Normal) << "";
    // clang-format on
}

void TestContentTabModel::loads()
{
    QFETCH(bool, online);
    QFETCH(bool, cached);
    QFETCH(int, materials_status);
    QFETCH(int, materials);
    QFETCH(QString, error);
    QFETCH(int, mode);
    QFETCH(QString, status);
    // The school holds two records in the offline rows too, so a count of 0 or 1 there shows that
    // none of them was fetched.
    for (const char *id : {"m-1", "m-2"})
        school_->model().materials.append(
            QJsonObject{{"id", id}, {"tab", "instructor"}, {"title", QStringLiteral("Материал %1").arg(id)}});
    // One record that the school doesn't have: a count of 1 means the saved list was shown, 2
    // means the school's.
    if (cached) {
        cache().bind_owner(SELF);
        cache().save_snapshot("instructor", ContentRecords::KIND_MATERIALS,
                              QJsonArray{QJsonObject{{"id", "m-old"}, {"title", "Старый"}}});
    }
    if (materials_status == 503)
        server_->route("GET", "/materials", FakeReply::json(503, QJsonObject{}));
    else if (materials_status)
        server_->route("GET", "/materials", FakeReply::error(materials_status, "SERVER_ERROR", "упало"));
    if (online)
        go_online();
    std::unique_ptr<ContentTabModel> model = make();
    // Attached before start(), since a signal sent during that call would otherwise be lost. The
    // number of redraws is left open, but there must be one.
    QSignalSpy drawn(model.get(), &ContentTabModel::lists_changed);
    model->start();
    settle(*model);
    QCOMPARE(model->materials().size(), materials);
    QCOMPARE(model->materials_error(), error);
    QCOMPARE(int(model->list_mode()), mode);
    QCOMPARE(model->status_text(), status);
    QVERIFY(!model->status_spinner());
    QVERIFY(!model->guest());
    QVERIFY(drawn.size() > 0);
}

void TestContentTabModel::lists_are_merged_with_the_queue_and_saved_alike_data()
{
    // Both sizes go through the same checks, so the two ways of merging have to give the same list
    // and the same files.
    QTest::addColumn<int>("count");
    QTest::newRow("a short list, merged where it arrives") << 50;
    QTest::newRow("a long list, merged and written on a worker") << 300;
}

void TestContentTabModel::lists_are_merged_with_the_queue_and_saved_alike()
{
    QFETCH(int, count);
    const QString &kind = ContentRecords::KIND_MATERIALS;
    // Ids run from m-0 upwards, so a record's index equals its number until one is deleted.
    for (int i = 0; i < count; ++i)
        school_->model().materials.append(QJsonObject{{"id", QStringLiteral("m-%1").arg(i)},
                                                      {"tab", "instructor"},
                                                      {"title", QStringLiteral("Материал %1").arg(i)}});
    cache().bind_owner(SELF);
    // Queued before the model exists, so its first load already has changes to merge.
    cache().apply_edit("instructor", kind, "m-5", QJsonObject{{"title", "Правка"}});
    cache().apply_delete("instructor", kind, "m-7");
    // The health report comes before make(). In the replay test it arrives while the model is
    // alive and starts the sending; here both changes must still be queued at the end.
    go_online();
    std::unique_ptr<ContentTabModel> model = make();
    model->start();
    settle(*model);
    const QJsonArray shown = model->materials();
    // Just the deleted record is missing: 50 give 49, and 300 give 299.
    QCOMPARE(shown.size(), count - 1);
    QCOMPARE(shown.at(5).toObject().value("title").toString(), QStringLiteral("Правка"));
    // The merge marks a record whose edit is still waiting to be sent.
    QVERIFY(shown.at(5).toObject().value("pending").toBool());
    // With m-7 gone the later records move up by one, so index 7 now holds m-8.
    QCOMPARE(shown.at(7).toObject().value("id").toString(), QStringLiteral("m-8"));
    // The next run of the app reads what was shown.
    model.reset();
    // The old objects are dropped before new ones open the same folder, so the values below are
    // read from disk and not from memory.
    queue_.reset();
    snapshots_.reset();
    snapshots_ = std::make_unique<ContentSnapshotFile>(dir_->folder());
    queue_ = std::make_unique<ContentQueueFile>(dir_->folder(), *clock_);
    // The snapshot is compared with the merged list, edited title and pending mark included, and
    // not with the server's plain reply.
    QCOMPARE(cache().snapshot("instructor", kind), shown);
    QCOMPARE(cache().pending_count(), 2);
}

void TestContentTabModel::a_reply_without_its_list_keeps_what_is_saved_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    // All rows are sent with status 200, so the model has to tell a bad reply by its content.
    QTest::newRow("null") << QByteArray("null") << QByteArray("application/json");
    QTest::newRow("a bare list") << QByteArray("[1,2,3]") << QByteArray("application/json");
    QTest::newRow("a record without the list") << QByteArray(R"({"x":1})") << QByteArray("application/json");
    QTest::newRow("a portal page") << QByteArray("<html><body>Войдите в сеть</body></html>") << QByteArray("text/html");
    // The cut comes after a complete id, so a reader that accepted the part it got would show m-1.
    QTest::newRow("cut off") << QByteArray(R"({"materials":[{"id":"m-1")") << QByteArray("application/json");
}

void TestContentTabModel::a_reply_without_its_list_keeps_what_is_saved()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    cache().bind_owner(SELF);
    const QJsonArray saved{QJsonObject{{"id", "m-old"}, {"title", "Старый"}}};
    cache().save_snapshot("instructor", ContentRecords::KIND_MATERIALS, saved);
    server_->route("GET", "/materials", FakeReply::raw(200, body, type));
    go_online();
    std::unique_ptr<ContentTabModel> model = make();
    model->start();
    settle(*model);
    // Taking such a reply for an empty list would wipe the screen and, through the snapshot, the
    // offline copy as well. The error must be set, but its wording is left open.
    QCOMPARE(model->materials(), saved);
    QVERIFY(!model->materials_error().isEmpty());
    QCOMPARE(cache().snapshot("instructor", ContentRecords::KIND_MATERIALS), saved);
}

void TestContentTabModel::saves_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("status"); // the server's answer to the POST; 0: the school's own
    QTest::addColumn<bool>("writable"); // the queue's file takes writes
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("error"); // its start
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("toast");
    // One text serves as both the toast and the status line.
    const QString kept = ContentTabModel::STATUS_KEPT;
    // clang-format off
    QTest::newRow("saved") << true << 0 << true << int(SaveEnd::Saved) << "" << 0 << "Материал сохранён";
    // A server error doesn't lose the change: it goes to the queue and the form gets no error. A
    // 422 in the next row is a refusal, so the server's words go back to the form and nothing is
    // queued.
    QTest::newRow("server error: kept") << true << 500 << true << int(SaveEnd::Kept) << "" << 1 << kept;
    QTest::newRow("refused") << true << 422 << true << int(SaveEnd::Failed) << "Название занято" << 0 << "";
    QTest::newRow("offline: kept") << false << 0 << true << int(SaveEnd::Kept) << "" << 1 << kept;
    // When the queue can't be written either, the save must end as Failed, since nothing holds the
    // change.
    QTest::newRow("offline, queue not written") << false << 0 << false << int(SaveEnd::Failed) << "Не сохранено" << 0 << "";
    QTest::newRow("server error, queue not written") << true << 500 << false << int(SaveEnd::Failed) << "Не сохранено" << 0 << "";
    // clang-format on
}

void TestContentTabModel::saves()
{
    QFETCH(bool, online);
    QFETCH(int, status);
    QFETCH(bool, writable);
    QFETCH(int, end);
    QFETCH(QString, error);
    QFETCH(int, queued);
    QFETCH(QString, toast);
    // The 500 and the 422 carry the same code and message, so the different ends can come just
    // from the status.
    if (status)
        server_->route("POST", "/materials", FakeReply::error(status, "VALIDATION_ERROR", "Название занято"));
    if (online)
        go_online();
    std::unique_ptr<ContentTabModel> model = make();
    model->start();
    settle(*model);
    // Drops what the first load may have said, so the exact comparison below sees the save's
    // toasts alone.
    toasts_.clear();
    // Left at its defaults, a change is a new material, hence the POST to /materials.
    ContentChange change;
    change.payload = QJsonObject{{"title", "Знаки"}, {"summary", ""}, {"body", ""}};
    ContentTabModel::SaveResult result;
    {
        // The limit exists for the save alone: the block ends its life before settle() and the
        // checks run.
        std::optional<FileSizeLimit> limit;
        if (!writable)
            limit.emplace(16);
        result = QCoro::waitFor(model->save(change, [] { return true; }));
    }
    settle(*model);
    QCOMPARE(int(result.end), end);
    // A text may follow the expected start. The empty case needs its own branch because every
    // string starts with an empty one.
    QVERIFY2(error.isEmpty() ? result.error.isEmpty() : result.error.startsWith(error), qPrintable(result.error));
    QCOMPARE(cache().pending_count(), queued);
    QCOMPARE(toasts_, toast.isEmpty() ? QStringList() : QStringList{toast});
    // One POST even when it failed, so the save neither retries nor replays at once. Offline,
    // nothing is sent.
    QCOMPARE(requests("POST", "/materials").size(), online ? 1 : 0);
    // What the user learns matches what the files hold.
    QCOMPARE(model->status_text() == ContentTabModel::STATUS_KEPT, queued > 0);
}

void TestContentTabModel::requests_go_through_the_hook()
{
    // Declared before the model, so it outlives the hook that writes to it by reference.
    QList<QStringList> seen;
    ApiHook hook = [&seen](QString method, QString path, ApiQuery query, QJsonValue body) -> QCoro::Task<ApiOutcome> {
        QString tab;
        for (const auto &pair : query)
            if (pair.first == QLatin1String("tab"))
                tab = pair.second.toString();
        seen << QStringList{method, path, tab, body.toObject().value("title").toString()};
        ApiOutcome outcome;
        outcome.ok = true;
        outcome.status = method == QLatin1String("GET") ? 200 : 201;
        // Carries both list names, so the one answer serves /materials and /schedule.
        outcome.data = QJsonObject{{"materials", QJsonArray{}}, {"items", QJsonArray{}}};
        co_return outcome;
    };
    go_online();
    std::unique_ptr<ContentTabModel> model = make(hook);
    model->start();
    settle(*model);
    ContentChange change;
    change.material = false;
    change.editing = true;
    // The slash has to arrive as %2F; sent as it is, it would split the id into two path segments.
    change.id = QStringLiteral("a/b");
    change.payload = QJsonObject{{"title", "Площадка"}};
    QCOMPARE(int(QCoro::waitFor(model->save(change, [] { return true; })).end), int(SaveEnd::Saved));
    settle(*model);
    // value() gives an empty entry for a missing index, so too few requests fail the comparison
    // instead of reading out of range.
    QCOMPARE(seen.value(0), (QStringList{"GET", "/materials", "instructor", ""}));
    QCOMPARE(seen.value(1), (QStringList{"GET", "/schedule", "instructor", ""}));
    QCOMPARE(seen.value(2), (QStringList{"PATCH", "/schedule/a%2Fb", "", "Площадка"}));
    QCOMPARE(seen.value(3).value(1), QStringLiteral("/materials")); // the load after the save
    QVERIFY(server_->requests().size() <= 1); // the health check, nothing else
}

void TestContentTabModel::replay_sends_oldest_first_and_stops_at_a_failure()
{
    cache().bind_owner(SELF);
    for (const char *title : {"Первый", "Второй", "Третий"})
        cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", title}});
    // A change of another section, which this model's replay must leave in the queue.
    cache().apply_create("theory", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", "Чужой"}});
    // The first POST is accepted and the second fails. A third request would show that the replay
    // went on after the failure.
    server_->route_sequence("POST", "/materials",
                            {FakeReply::json(201, QJsonObject{}), FakeReply::error(500, "SERVER_ERROR", "упало")});
    std::unique_ptr<ContentTabModel> model = make();
    model->start();
    settle(*model);
    go_online(); // the report starts the replay
    settle(*model);
    const QList<RecordedRequest> posts = requests("POST", "/materials");
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(0).json().value("title").toString(), QStringLiteral("Первый"));
    QCOMPARE(posts.at(1).json().value("title").toString(), QStringLiteral("Второй"));
    // Both toasts are due: one change went out, and the rest stays for later.
    QCOMPARE(toasts_,
             (QStringList{QStringLiteral("Изменения отправлены: 1"),
                          QStringLiteral("Часть изменений не отправилась — повторим позже")}));
    // Three were queued and one was accepted. The failed change stays along with the one that was
    // never tried.
    QCOMPARE(cache().pending_for("instructor").size(), 2);
    QCOMPARE(cache().pending_for("theory").size(), 1);
}

// No GUI is needed, but the coroutines, timers and sockets need the event loop of a core
// application.
QTEST_GUILESS_MAIN(TestContentTabModel)
#include "tst_content_tab_model.moc"
