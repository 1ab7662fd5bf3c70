// The chat section: its header by role, the guest card, the embedded list and pull-to-refresh,
// the two signals the shell connects by name, and pictures of it with unread chats.
#include "app/main_window.h"
#include "app/navigator.h"
#include "app_screens.h"
#include "chat/chat_list.h"
#include "chat/chat_list_rows.h"
#include "chat/chat_tab.h"
#include "chat_fixture.h"
#include "main/shell_contract.h"
#include "picture_rows.h"
#include "services/config.h"
#include "settings/ui_scale.h"
#include "test_app.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Receives the section's signals as the shell does, by name.
class ShellStub : public QObject {
    Q_OBJECT
public:
    QStringList opened;
    int logins = 0;
public slots:
    void _on_chat_open_requested(const QString &chat_id) { opened << chat_id; }
    void _on_open_login_requested() { ++logins; }
};

} // namespace

// Each test builds its own tab through open_tab under a fresh host_, with ChatFixture supplying
// the fake server, the clock and the can_chat_ switch. Data rows run init and cleanup too, so
// nothing a row builds is carried into the next one.
class TestChatTab : public QObject, public ChatFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void subtitle_by_role_data();
    void subtitle_by_role();
    void signals_reach_the_shell_by_name();
    void guest_card_and_no_list();
    void list_that_cannot_be_made();
    void refresh_twice_sends_one_request();
    void pull_to_refresh_again_and_again();
    void registered_in_place_of_the_placeholder();
    void pictures_data();
    void pictures();

private:
    // An empty role means a guest. With with_list false the list factory returns null, which is
    // how the tests reach the card for a chat module that cannot be made.
    ChatTab *open_tab(const QString &role = QStringLiteral("student"), bool with_list = true);
    void settle();

    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<QWidget> host_;
    // Borrowed: host_ owns the tab as its Qt parent. It stays null until open_tab runs, and settle
    // dereferences it, so settle must not be called before that.
    ChatTab *tab_ = nullptr;
};

void TestChatTab::init()
{
    QVERIFY(start_chat());
    // The platform takes references to the fixture's system and clock, so start_chat has to
    // succeed first and kit_ has to be released before they go.
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 800);
}

void TestChatTab::cleanup()
{
    // The order matters. The borrowed pointer is dropped, the host deletes the tab, and pending
    // deleteLater calls are flushed while the platform and the API still exist. Stopping the API
    // earlier would leave widgets alive that hold callbacks into it.
    tab_ = nullptr;
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit_.reset();
    stop_api();
    // Scale and theme are static settings, so a large or light picture row would otherwise change
    // the look of the tests that follow.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

ChatTab *TestChatTab::open_tab(const QString &role, bool with_list)
{
    // can_chat_ is read through this at the moment of each call, while role and with_list are
    // copied into their lambdas: they are parameters of open_tab, and the tab goes on holding the
    // callbacks after it returns.
    ChatTabContext context{
        [this] { return can_chat_; }, [role] { return role; },
        [this, with_list]() -> ChatList * { return with_list ? new ChatList(list_context(), nullptr) : nullptr; }};
    tab_ = new ChatTab(std::move(context), host_.get());
    // A widget accepts one layout, so open_tab is meant to be called once per test; a second call
    // would leave the new tab outside the host's layout.
    auto *layout = new QVBoxLayout(host_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_);
    host_->show();
    settle();
    return tab_;
}

void TestChatTab::settle()
{
    // Loading is waited for in real time, because the reply arrives through the event loop. A
    // guest's tab or one without a list has nothing to wait for.
    if (tab_->list())
        QTRY_VERIFY(!tab_->list()->model().loading());
    // Sixty frames of the test clock let animations run out without real waiting. They come after
    // loading, since new rows may start motion of their own.
    for (int i = 0; i < 60; ++i)
        clock_->advance(FrameLoop::FRAME_MS);
    QCoreApplication::processEvents();
}

void TestChatTab::subtitle_by_role_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("student") << "student"
                             << "Переписка с вашими преподавателями";
    QTest::newRow("teacher") << "teacher"
                             << "Диалоги с учениками и коллегами";
    QTest::newRow("admin") << "admin"
                           << "Диалоги учителей, учеников и администрации";
    QTest::newRow("superadmin") << "superadmin"
                                << "Диалоги учителей, учеников и администрации";
    // This row changes the role and leaves can_chat_ alone, so it checks the wording of the header
    // and not the guest card.
    QTest::newRow("guest") << ""
                           << "Чат доступен после входа в аккаунт";
}

void TestChatTab::subtitle_by_role()
{
    QFETCH(QString, role);
    QFETCH(QString, subtitle);
    open_tab(role);
    QCOMPARE(tab_->findChild<QLabel *>(QStringLiteral("ChatTabTitle"))->text(), QStringLiteral("Чат"));
    QCOMPARE(tab_->findChild<QLabel *>(QStringLiteral("ChatTabSubtitle"))->text(), subtitle);
}

void TestChatTab::signals_reach_the_shell_by_name()
{
    open_tab();
    ShellStub shell;
    // The result holds the names that were connected, in order. Comparing the whole list catches a
    // renamed signal or slot, which a connection by name would not reveal at compile time.
    QCOMPARE(ShellContract::connect_section(tab_, &shell),
             (QStringList{"chat_open_requested", "open_login_requested"}));
    ChatList *list = tab_->list();
    QVERIFY(list);
    QCOMPARE(list->objectName(), QStringLiteral("ChatList"));
    QVERIFY(list->is_embedded());
    QVERIFY(!list->view().title->isVisible());
    // Three of the four ids name no chat: the text "<null>", blanks and an empty string. They must
    // be dropped, and " c-1 " must arrive trimmed, so four emits leave exactly one entry in
    // opened.
    for (const QString &id : {QStringLiteral("<null>"), QStringLiteral("   "), QString(), QStringLiteral(" c-1 ")})
        emit list->chat_selected(id);
    QCOMPARE(shell.opened, QStringList{"c-1"});
    emit list->open_login_requested();
    QCOMPARE(shell.logins, 1);
}

void TestChatTab::guest_card_and_no_list()
{
    // The permission is withdrawn before the tab is built, because the test expects that no list
    // is created at all, not that one is hidden later.
    can_chat_ = false;
    open_tab(QString());
    ShellStub shell;
    ShellContract::connect_section(tab_, &shell);
    QVERIFY(!tab_->list());
    QVERIFY(!tab_->findChild<ChatList *>());
    auto *guest = tab_->findChild<QWidget *>(QStringLiteral("ChatTabGuest"));
    QVERIFY(guest && guest->isVisible());
    QVERIFY(!tab_->findChild<QPushButton *>(QStringLiteral("ChatTabRefresh"))->isEnabled());
    QTest::mouseClick(tab_->findChild<QPushButton *>(QStringLiteral("ChatTabLogin")), Qt::LeftButton);
    QCOMPARE(shell.logins, 1);
    // Calling refresh directly goes round the disabled button. Events are processed before
    // counting, so a request that was merely queued would still show up.
    tab_->refresh();
    QCoreApplication::processEvents();
    QCOMPARE(chat_requests(), 0);
}

void TestChatTab::list_that_cannot_be_made()
{
    open_tab(QStringLiteral("student"), false);
    QVERIFY(!tab_->list());
    auto *missing = tab_->findChild<QWidget *>(QStringLiteral("ChatTabMissing"));
    QVERIFY(missing && missing->isVisible());
    QStringList texts;
    for (QLabel *label : missing->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Модуль чата недоступен")));
    QVERIFY(texts.contains(QStringLiteral("Сцена chat_list не найдена в этой сборке")));
    QVERIFY(!tab_->findChild<QPushButton *>(QStringLiteral("ChatTabRefresh"))->isEnabled());
    // Without a list, refresh has nothing to forward to and must return quietly instead of using
    // the null pointer.
    tab_->refresh();
    QCOMPARE(chat_requests(), 0);
}

void TestChatTab::refresh_twice_sends_one_request()
{
    open_tab();
    QCOMPARE(requests_to("/chats"), 1);
    // The reply is held back 100 ms so the first refresh is still in flight when the second click
    // lands. With an immediate reply the two clicks could become two separate reloads.
    server_->route("GET", "/chats", FakeReply::json(200, QJsonObject{{"chats", QJsonArray()}}).after_ms(100));
    auto *refresh = tab_->findChild<QPushButton *>(QStringLiteral("ChatTabRefresh"));
    QVERIFY(refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTest::mouseClick(refresh, Qt::LeftButton);
    settle();
    // One request from opening the tab plus one for both clicks makes 2; a count of 3 would mean
    // the second click was not absorbed.
    QCOMPARE(requests_to("/chats"), 2);
}

void TestChatTab::pull_to_refresh_again_and_again()
{
    open_tab();
    PullToRefresh *pull = UIKit::pull_refresh_of(tab_->list()->rows_scroll());
    QVERIFY(pull);
    QCOMPARE(pull->strip()->parentWidget(), tab_->list()->rows_content());
    // The second round proves that the first one left the control ready to be pulled again.
    // Opening has already sent one request, so round 1 expects 2 and round 2 expects 3.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(pull->begin());
        pull->update_pull(PullToRefresh::MAX_PULL);
        QVERIFY(pull->release());
        QTRY_COMPARE(requests_to("/chats"), 1 + round);
        settle();
        QVERIFY(!tab_->list()->model().loading());
        // The spinner has a minimum time on the test clock, so a finished load alone does not have
        // to end the refresh. That time is added before is_refreshing is checked.
        clock_->advance(PullToRefresh::MIN_SPIN_MS);
        settle();
        QVERIFY(!pull->is_refreshing());
        // The list's reloads replaced its rows, never the strip.
        QCOMPARE(pull->strip()->parentWidget(), tab_->list()->rows_content());
    }
}

void TestChatTab::registered_in_place_of_the_placeholder()
{
    // This test uses a whole application in place of open_tab, so tab_ stays null. The objects are
    // declared in order of dependence: section is destroyed first, before the navigator, the
    // window and the services it was created with.
    TestApp app;
    AppServices &services = app.start();
    MainWindow window(services);
    Navigator navigator(services, window, app_screens());
    ScreenContext context{services, navigator, window, window.toasts()};
    const QString path = Config::scene_for_tab(QStringLiteral("chat"));
    QCOMPARE(path, QStringLiteral("scenes/chat/chat_tab"));
    // Nobody is signed in: the section is the guest's and has no list to ask the server with.
    std::unique_ptr<QWidget> section(app_screens().create(path, context));
    auto *chat = qobject_cast<ChatTab *>(section.get());
    QVERIFY(chat);
    QVERIFY(!chat->list());
    QVERIFY(chat->findChild<QWidget *>(QStringLiteral("ChatTabGuest")));
}

void TestChatTab::pictures_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    // Two themes, each with two widths at normal scale and one large row at 400 px, give six rows.
    for (const char *theme : {"dark", "light"}) {
        for (int width : {360, 400})
            QTest::addRow("%s %d", theme, width) << QString::fromLatin1(theme) << 1.0 << width;
        QTest::addRow("%s 400 large", theme) << QString::fromLatin1(theme) << SettingsStore::SCALE_MAX << 400;
    }
}

void TestChatTab::pictures()
{
    QFETCH(int, width);
    // Fetches the row's theme and scale under these names for the save calls below. It stands
    // before open_tab so that the tab is built under them.
    PICTURE_ROW(theme, scale);
    school().add_user(
        QJsonObject{{"id", "u-st"}, {"fullName", "Константин Константинопольский-Южный"}, {"role", "student"}});
    school().add_chat(SELF, ADMIN, {{ADMIN, "Проверьте, пожалуйста, расписание на следующую неделю"}}, "c-3");
    school().add_chat(SELF, "u-st", {{"u-st", "Спасибо!"}, {SELF, "Пожалуйста"}}, "c-4");
    // Square and angle brackets are in the text on purpose: the preview has to show them literally
    // and not take them for markup.
    school().add_chat(SELF, THEORY, {{THEORY, "Повторите билеты 11–15 [важно] <к среде>"}}, "c-2");
    school().add_chat(SELF, TEACHER,
                      {{TEACHER, "Здравствуйте! Вождение в среду в 10:00"},
                       {TEACHER, "Не забудьте справку"},
                       {TEACHER, "https://school.example/route.pdf — маршрут"}},
                      "c-1");
    host_->resize(width, 760);
    open_tab();
    const ChatRow &teacher = tab_->list()->model().rows().at(tab_->list()->model().row_of_chat("c-1"));
    // Presence is given straight to the model, so the picture has a peer online without any live
    // event from the server.
    tab_->list()->model().on_presence_changed("c-1", teacher.peer_id, true, QString());
    settle();
    const QString stem = QStringLiteral("chat_tab_%1").arg(width);
    QVERIFY(PictureRows::save(host_.get(), stem, theme, scale));
    // The peers layer over the list, with a name that takes two lines.
    QTest::mouseClick(tab_->list()->view().new_chat, Qt::LeftButton);
    // The peers arrive by a request of their own, which settle does not wait for; without this
    // wait the picture could show an empty layer.
    QTRY_VERIFY(tab_->list()->view().peers.rows->row_count() > 0);
    settle();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_peers_%1").arg(width), theme, scale));
}

QTEST_MAIN(TestChatTab)
#include "tst_chat_tab.moc"
