// The home section over the real API client against the fake school: what a guest and a
// signed-in student are shown, which reads go out, the download's toasts, and a section freed
// while its reads are on their way.
#include "api_fixture.h"
#include "layer_fixture.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "school_slot_routes.h"
#include "settings/ui_scale.h"
#include "tabs/home_tab.h"
#include "ui/kit_widgets.h"
#include "tabs/home_tab_view.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

namespace {
constexpr const char *STUDENT = "u-stud";
constexpr const char *TEACHER = "u-teach";
} // namespace

// Each test runs between init() and cleanup(): init() fills the fake school and opens a window,
// the test adds its own data and builds a section, and cleanup() takes it all down again. School
// data has to be in the model before the section reads, so tests call add_material() or add_slot()
// ahead of make_tab().
class TestHomeTab : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void guest_sees_the_sign_in_and_sends_nothing();
    void student_sees_the_nearest_lessons();
    void quick_actions_name_their_sections();
    void download_reports_with_a_toast();
    void section_freed_while_reading();
    void refresh_keeps_the_focus_off_the_download_data();
    void refresh_keeps_the_focus_off_the_download();
    void material_card_opens_from_the_keyboard_data();
    void material_card_opens_from_the_keyboard();
    void material_view_fits_and_scrolls_data();
    void material_view_fits_and_scrolls();
    void render_data();
    void render();

private:
    // Builds a section over the running fake server and empties the request log, so the log starts
    // with the finished section. tab_ follows just the newest one, so a test that builds a second
    // section deletes the first before the call.
    HomeTab *make_tab();
    QStringList paths() const;
    void add_material(const QString &id, const QString &title, const QString &body);
    // A shown section whose reads are done, in the active window, so that keys reach it.
    HomeTab *show_loaded_tab();

    std::unique_ptr<LayerWindow> window_;
    // Handed to the section by reference and kept for the whole run of the test object, so init()
    // has to empty it between tests.
    RecordingToasts toasts_;
    // Read by the section through a callback at the moment it asks; a test sets it before
    // make_tab() to start as a guest.
    bool signed_in_ = true;
    // Becomes null by itself when the section is deleted, so cleanup() can delete it again even if
    // the test already did.
    QPointer<HomeTab> tab_;
};

void TestHomeTab::init()
{
    QVERIFY(start_api(QStringLiteral("student-access"), QStringLiteral("refresh"), true));
    SchoolModel &school = school_->model();
    school.add_user(QJsonObject{{"id", TEACHER}, {"role", "teacher"}, {"fullName", "Сергей Волков"}});
    school.add_user(QJsonObject{{"id", STUDENT}, {"role", "student"}, {"fullName", "Иван Петров"}});
    // The token has to be the same text start_api() was given above, as this is what ties the
    // client's requests to STUDENT.
    school.admit_token(QStringLiteral("student-access"), STUDENT);
    window_ = std::make_unique<LayerWindow>();
    toasts_.shown.clear();
    signed_in_ = true;
}

void TestHomeTab::cleanup()
{
    // The section goes first: its context was built from the window's clock and the API client,
    // which the next two steps take down.
    delete tab_;
    window_.reset();
    stop_api();
    // The factor is set through a static call and outlives a test; without this the 1.2 rows of
    // material_view_fits_and_scrolls() would carry over into the tests after them.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
}

HomeTab *TestHomeTab::make_tab()
{
    // Just the sign-in answer varies between tests; the user object and the role stay those of the
    // student, even with signed_in_ false. So the guest case checks that the section goes by the
    // sign-in answer and not by a user being present.
    HomeContext context{*api_,
                        window_->clock,
                        toasts_,
                        ExportTarget{&dir_->folder(), system_.get(), &window_->clock},
                        [this] { return signed_in_; },
                        [] {
                            return QJsonObject{{"id", STUDENT}, {"role", "student"}};
                        },
                        [] { return QStringLiteral("student"); }};
    tab_ = new HomeTab(context, window_->screen);
    // Takes the size the screen has at this moment, which is why tests that resize the window do
    // so before building the section.
    tab_->setGeometry(window_->screen->rect());
    server_->clear_requests();
    return tab_;
}

void TestHomeTab::add_material(const QString &id, const QString &title, const QString &body)
{
    // Goes straight into the school's data, so a section that has already read shows it after its
    // next read at the earliest.
    school_->model().materials.append(QJsonObject{{"id", id},
                                                  {"tab", "instructor"},
                                                  {"title", title},
                                                  {"summary", "Кратко"},
                                                  {"body", body},
                                                  {"updatedAt", SchoolModel::now_text()}});
}

HomeTab *TestHomeTab::show_loaded_tab()
{
    HomeTab *tab = make_tab();
    tab->show();
    window_->window->activateWindow();
    // A window that does not become active gives a warning and the test goes on; the focus checks
    // of the calling test are then the ones that fail.
    if (!QTest::qWaitForWindowActive(window_->window.get()))
        qWarning("window not active");
    tab->on_section_shown();
    // On a timeout QTRY_VERIFY does a bare return, which a function returning a pointer cannot
    // contain, so it sits in a void lambda. The failure is recorded, but only the lambda is left:
    // the caller still gets the section.
    [tab] { QTRY_VERIFY(!tab->loading()); }();
    window_->settle();
    return tab;
}

QStringList TestHomeTab::paths() const
{
    QStringList out;
    for (const RecordedRequest &request : server_->requests())
        out << request.path();
    return out;
}

void TestHomeTab::guest_sees_the_sign_in_and_sends_nothing()
{
    signed_in_ = false;
    HomeTab *tab = make_tab();
    QSignalSpy login(tab, &HomeTab::open_login_requested);
    tab->show();
    tab->on_section_shown();
    // Turns the event loop for a while, so that a request sent by mistake has time to reach the
    // server. Checked at once, the empty log would prove nothing.
    QTest::qWait(50);
    QVERIFY(server_->requests().isEmpty());
    auto *button = tab->findChild<QPushButton *>(QStringLiteral("HomeLoginButton"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(login.size(), 1);
}

void TestHomeTab::student_sees_the_nearest_lessons()
{
    // The date comes from the clock the section also uses, so both agree on which day is «Завтра»
    // whenever the test runs.
    const QDate tomorrow = window_->clock.local_now().date().addDays(1);
    SchoolSlots::add_slot(school_->model(),
                          SchoolSlots::make_slot(school_->model(), TEACHER, tomorrow, "10:00", "booked", STUDENT));
    HomeTab *tab = make_tab();
    tab->show();
    tab->on_section_shown();
    QTRY_VERIFY(!tab->loading());
    QVERIFY(paths().contains(QStringLiteral("/slots")));
    QCOMPARE(tab->next_count(), 1);
    const QList<QLabel *> rows = tab->findChildren<QLabel *>(QStringLiteral("UpcomingTime"));
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows.first()->text().contains(QStringLiteral("Завтра")), qPrintable(rows.first()->text()));

    // Shown again while nothing runs, it reads again; while a read runs, it does not start another.
    server_->clear_requests();
    // No event loop turn lies between the two calls, so the first read cannot have finished when
    // the second call comes: one request to /slots in the log, not two.
    tab->on_section_shown();
    tab->on_section_shown();
    QTRY_VERIFY(!tab->loading());
    QCOMPARE(paths().count(QStringLiteral("/slots")), 1);
}

void TestHomeTab::quick_actions_name_their_sections()
{
    HomeTab *tab = make_tab();
    tab->show();
    QSignalSpy opened(tab, &HomeTab::open_tab_requested);
    auto *actions = tab->findChild<QWidget *>(QStringLiteral("QuickActions"));
    QVERIFY(actions);
    // The buttons are clicked in the order findChildren() returns them, so the list compared below
    // fixes the order of the actions as well as their keys.
    for (QPushButton *button : actions->findChildren<QPushButton *>())
        QTest::mouseClick(button, Qt::LeftButton);
    QStringList keys;
    for (const QList<QVariant> &args : opened)
        keys << args.at(0).toString();
    QCOMPARE(keys, QStringList({"slots", "tickets", "chat", "help"}));
    QTRY_VERIFY(!tab->loading());
}

void TestHomeTab::download_reports_with_a_toast()
{
    const QDate soon = window_->clock.local_now().date().addDays(2);
    SchoolSlots::add_slot(school_->model(),
                          SchoolSlots::make_slot(school_->model(), TEACHER, soon, "14:00", "booked", STUDENT));
    HomeTab *tab = make_tab();
    tab->show();
    QTRY_VERIFY(!tab->loading());
    // waitFor() runs an event loop until the coroutine is done, so the toast is already recorded
    // when it returns.
    QCoro::waitFor(tab->download_schedule());
    QCOMPARE(toasts_.shown.size(), 1);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Success);

    // A section that has read nothing yet reads first; with the server gone it says so.
    delete tab_;
    toasts_.shown.clear();
    HomeTab *fresh = make_tab();
    // The server is dropped after make_tab(), which still calls clear_requests() on it, and before
    // the download, whose first read must fail.
    server_.reset();
    QCoro::waitFor(fresh->download_schedule());
    QCOMPARE(toasts_.texts(), QStringList({"Не удалось загрузить расписание"}));
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Error);
}

void TestHomeTab::section_freed_while_reading()
{
    // The 200 ms delay keeps the read open while the section is deleted, and the 300 ms wait below
    // outlasts it, so the reply falls due with the section already gone. The route has to be set
    // before on_section_shown() sends the request.
    server_->route("GET", "/slots", FakeReply::json(200, QJsonArray{}).after_ms(200));
    HomeTab *tab = make_tab();
    tab->show();
    tab->on_section_shown();
    QVERIFY(tab->loading());
    delete tab;
    QTest::qWait(300); // the late reply meets no section
    QVERIFY(!tab_);
}

void TestHomeTab::refresh_keeps_the_focus_off_the_download_data()
{
    // clang-format off
    QTest::addColumn<bool>("moved_on");
    // The rows differ in whether the user puts the focus on another button while the reads run.
    QTest::newRow("left where it was") << false;
    QTest::newRow("moved on meanwhile") << true;
    // clang-format on
}

void TestHomeTab::refresh_keeps_the_focus_off_the_download()
{
    QFETCH(bool, moved_on);
    HomeTab *tab = show_loaded_tab();
    auto *refresh = tab->findChild<KitButton *>(QStringLiteral("HomeRefreshButton"));
    auto *download = tab->findChild<QWidget *>(QStringLiteral("HomeDownloadButton"));
    // The download button has to exist, or the focus could not land on it and the test would pass
    // without showing anything.
    QVERIFY(refresh && download);
    refresh->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refresh, Qt::Key_Space);
    QVERIFY(tab->loading());
    QVERIFY(!refresh->isEnabled());
    // Qt passes the focus along when the widget holding it is disabled. Were it to land on the
    // download button, the Space below would press that button and leave a toast; the section
    // itself therefore holds the focus while the reads run. The empty toast list further down is
    // the proof.
    QCOMPARE(QApplication::focusWidget(), tab);
    // A second Space while the reads run starts nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QWidget *elsewhere = tab->findChild<QWidget *>(QStringLiteral("QuickActions"))->findChild<QPushButton *>();
    if (moved_on)
        elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!tab->loading());
    QVERIFY(toasts_.shown.isEmpty());
    // The focus goes back to the refresh button only if nobody moved it meanwhile; a user who went
    // on to a quick action stays there.
    QCOMPARE(QApplication::focusWidget(), moved_on ? elsewhere : refresh);
    if (!moved_on)
        QVERIFY(refresh->focus_visible());
}

void TestHomeTab::material_card_opens_from_the_keyboard_data()
{
    // clang-format off
    QTest::addColumn<int>("key");
    // Return on the main block and Enter on the keypad are separate key codes in Qt, so each has
    // its own row.
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
    QTest::newRow("space") << int(Qt::Key_Space);
    // clang-format on
}

void TestHomeTab::material_card_opens_from_the_keyboard()
{
    QFETCH(int, key);
    add_material(QStringLiteral("m-1"), QStringLiteral("Парковка задним ходом"), QStringLiteral("Разбор упражнения."));
    HomeTab *tab = show_loaded_tab();
    auto *card = tab->findChild<MaterialCard *>(QStringLiteral("MaterialCard"));
    QVERIFY(card);
    // Taken before the card has the focus, to be compared with a second picture later: a
    // difference shows that the focus is really painted, beyond what focus_visible() reports.
    const QImage plain = card->grab().toImage();

    // Tab reaches the card from the quick actions above it.
    const QList<QPushButton *> actions =
        tab->findChild<QWidget *>(QStringLiteral("QuickActions"))->findChildren<QPushButton *>();
    actions.last()->setFocus(Qt::TabFocusReason);
    // The limit of 30 presses keeps the loop from running forever when the card is not in the Tab
    // order; the comparison after it then fails instead.
    for (int i = 0; i < 30 && QApplication::focusWidget() != card; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), card);
    QVERIFY(card->focus_visible());
    QVERIFY(card->grab().toImage() != plain);

    QTest::keyClick(card, Qt::Key(key));
    // A QPointer, because the view is freed after it closes: the wait for !view below ends once
    // the object is gone, not merely hidden.
    QPointer<KitDialog> view = tab->material_view();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("MaterialViewText"))->text(),
             QStringLiteral("Парковка задним ходом\n\nРазбор упражнения."));
    // Closed by the back key, it gives the keys back to the card, ring and all.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!view);
    QCOMPARE(QApplication::focusWidget(), card);
    QVERIFY(card->focus_visible());
}

void TestHomeTab::material_view_fits_and_scrolls_data()
{
    // clang-format off
    QTest::addColumn<int>("window_width");
    QTest::addColumn<double>("scale");
    QTest::newRow("phone") << 400 << 1.0;
    QTest::newRow("phone, large scale") << 400 << 1.2;
    QTest::newRow("narrow window") << 300 << 1.2;
    // clang-format on
}

void TestHomeTab::material_view_fits_and_scrolls()
{
    QFETCH(int, window_width);
    QFETCH(double, scale);
    // Set before any part of the section is built, so the card, the view and the expected sizes
    // below all come from the same factor.
    UiScale::set_factor(scale);
    QString body;
    for (int i = 0; i < 120; ++i)
        body += QStringLiteral("Остановитесь параллельно соседнему автомобилю и включите заднюю передачу. ");
    body = body.trimmed();
    add_material(QStringLiteral("m-1"), QStringLiteral("Парковка задним ходом"), body);
    // Window first, then the screen inside it, then the section: make_tab() copies the screen's
    // size, so a later resize would leave the section at the old width.
    window_->window->resize(window_width, 800);
    window_->screen->setGeometry(window_->window->rect());
    HomeTab *tab = show_loaded_tab();
    auto *card = tab->findChild<MaterialCard *>(QStringLiteral("MaterialCard"));
    QVERIFY(card);
    window_->tap(window_->centre_of(card));
    QPointer<KitDialog> view = tab->material_view();
    QVERIFY(view);
    window_->run_frames(40);
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("MaterialViewText"))->text(),
             QStringLiteral("Парковка задним ходом\n\n") + body);

    // A bounded panel inside the window, whatever the length of the text; the text scrolls.
    const QRect panel(view->panel()->mapTo(window_->window.get(), QPoint(0, 0)), view->panel()->size());
    const int margin = UIKit::px(UIKit::PADDING);
    // The panel takes its full width where there is room, and otherwise the window's width less
    // one margin on each side.
    QCOMPARE(panel.width(), std::min(UIKit::px(320), window_width - 2 * margin));
    QCOMPARE(panel.height(), UIKit::px(260));
    QVERIFY(window_->window->rect().contains(panel));
    QCOMPARE(panel.center().x(), window_->window->rect().center().x());
    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("MaterialViewScroll"));
    QVERIFY(scroll);
    // A maximum above zero means the text is taller than the visible area, so the fixed height
    // above did not come from a body that happened to fit.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

    // Its button closes and frees it, and a tap on the card opens it again.
    auto *close = view->findChild<QPushButton *>(QStringLiteral("MaterialViewClose"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Закрыть"));
    window_->tap(window_->centre_of(close));
    // The view is freed on a later event loop turn, hence the wait. material_view() must also give
    // null by then, so that the next tap on the card opens a new view.
    QTRY_VERIFY(!view);
    QVERIFY(!tab->material_view());
    window_->tap(window_->centre_of(card));
    QVERIFY(tab->material_view());
}

void TestHomeTab::render_data()
{
    PictureRows::add();
}

void TestHomeTab::render()
{
    PICTURE_ROW(theme, scale);
    UIKit::apply_theme(window_->window.get());
    const QDate today = window_->clock.local_now().date();
    // Day 1 gives a row marked «Завтра»; days 2 and 4 give rows further ahead.
    for (int day : {1, 2, 4})
        SchoolSlots::add_slot(
            school_->model(),
            SchoolSlots::make_slot(school_->model(), TEACHER, today.addDays(day), "10:00", "booked", STUDENT));
    QString body;
    for (int i = 0; i < 30; ++i)
        body += QStringLiteral("Остановитесь параллельно соседнему автомобилю, включите заднюю передачу. ");
    add_material(QStringLiteral("m-1"), QStringLiteral("Парковка задним ходом"), body.trimmed());
    add_material(QStringLiteral("m-2"), QStringLiteral("Подготовка к первому занятию"), QStringLiteral("Паспорт."));
    window_->window->resize(400, 900);
    window_->screen->setGeometry(window_->window->rect());
    // Guest first, student second: tab_ is left on the signed-in section, which the material
    // pictures after the loop use. Each pass deletes the section before it, and on the first pass
    // tab_ is null, where delete does nothing.
    for (bool signed_in : {false, true}) {
        signed_in_ = signed_in;
        delete tab_;
        HomeTab *tab = make_tab();
        window_->window->show();
        tab->show();
        tab->on_section_shown();
        QTRY_VERIFY(!tab->loading());
        QCoreApplication::processEvents(); // rows added to a shown column appear on the next turn
        window_->clock.advance(1000);
        const QString stem = QStringLiteral("home_%1").arg(signed_in ? "student" : "guest");
        QVERIFY(PictureRows::save(window_->window.get(), stem, theme, scale));
    }
    // The first material reached by Tab, then its view over a body longer than the panel.
    window_->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_->window.get()));
    auto *card = tab_->findChild<MaterialCard *>(QStringLiteral("MaterialCard"));
    QVERIFY(card);
    card->setFocus(Qt::TabFocusReason);
    window_->settle();
    QVERIFY(PictureRows::save(window_->window.get(), QStringLiteral("home_material_focus"), theme, scale));
    QTest::keyClick(card, Qt::Key_Return);
    window_->run_frames(40);
    QVERIFY(PictureRows::save(window_->window.get(), QStringLiteral("home_material_view"), theme, scale));
    // Leaves the dark theme at scale 1.0 applied instead of the look of the last row.
    PictureRows::apply(QStringLiteral("dark"), 1.0);
}

// Creates the QApplication the widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestHomeTab)
#include "tst_home_tab.moc"
