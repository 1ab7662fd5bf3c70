#include "help/application_form.h"
#include "help/help_tab.h"
#include "help_fixture.h"
#include "main/shell_contract.h"
#include "picture_rows.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "ui/kit_widgets.h"

#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <QScrollArea>
#include <QSignalSpy>

namespace {

// Receives the one shell signal the help section declares, as the shell would.
class TicketsShell : public QObject {
    Q_OBJECT
public:
    int opened = 0;
public slots:
    // The name has to stay as it is: connect_section() is handed only the two objects, and the
    // slot is matched to open_tickets_requested by its name.
    void _on_open_tickets_requested() { ++opened; }
};

} // namespace

// QObject has to be the first base class, as moc requires it.
class TestHelpTab : public QObject, public HelpFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lists_the_schools_with_the_own_one_marked();
    void no_own_school_without_a_school_id();
    void empty_list_is_asked_again_when_shown();
    void load_failures_data();
    void load_failures();
    void detail_shows_contacts_and_the_memo();
    void detail_of_a_school_with_only_a_phone();
    void refresh_from_the_detail_view();
    void back_keys_leave_the_detail_data();
    void back_keys_leave_the_detail();
    void back_key_leaves_the_focus_on_the_school_left();
    void school_opened_by_the_keys_steps_back_by_the_keys();
    void call_data();
    void call();
    void tap_on_a_card_data();
    void tap_on_a_card();
    void tickets_button_reaches_the_shell();
    void apply_opens_a_bound_form_and_close_removes_it();
    void apply_without_a_form();
    void form_takes_the_keys_and_gives_them_back_data();
    void form_takes_the_keys_and_gives_them_back();
    void render_data();
    void render();

private:
    HelpTab *open_tab();
    QList<KitPanel *> cards() const { return host_->findChildren<KitPanel *>(QStringLiteral("SchoolCard")); }
    KitPanel *card_of(const QString &id) const;
    void open_detail(const QString &id);
    int school_requests() const { return int(server_->requests_to(QStringLiteral("/schools")).size()); }

    // Read by the form factory on each press of the apply button, not when the tab is built.
    bool form_available_ = true;
    // Not an owner: the tab is a child of host_.
    HelpTab *tab_ = nullptr;
};

// The sample list is set here, before a tab exists, so a test can still change it ahead of the
// first load.
void TestHelpTab::init()
{
    QVERIFY(start_help());
    form_available_ = true;
    school().schools = sample_schools();
}

// The scale and the theme are not held by the tab or its host, so a render row's settings would
// carry over to the next test if they were not put back.
void TestHelpTab::cleanup()
{
    tab_ = nullptr;
    stop_help();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

// The wait sits in a lambda because QTRY_VERIFY leaves the enclosing function with a bare return,
// which one that returns a pointer cannot do. If the load does not end in time the failure is
// recorded and the tab is returned all the same.
HelpTab *TestHelpTab::open_tab()
{
    // The callbacks read user_ and guest_ when they are called, so a later change is seen. The
    // context refers to the fixture's objects without owning them, so they must outlive the tab.
    HelpContext context{*api_, *system_, *clock_, [this] { return user_; },
                        [this]() -> ApplicationForm * {
                            if (!form_available_)
                                return nullptr;
                            return new ApplicationForm({*api_, [this] { return user_; }, [this] { return guest_; }});
                        }};
    tab_ = new HelpTab(std::move(context), host_.get());
    auto *layout = new QVBoxLayout(host_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_);
    host_->show();
    // Becoming visible has started the first load.
    [&] { QTRY_VERIFY(!tab_->loading()); }();
    return tab_;
}

// Gives null for an unknown id. The pointer is good only until the list is built again.
KitPanel *TestHelpTab::card_of(const QString &id) const
{
    for (KitPanel *card : cards()) {
        if (card->property("school_id").toString() == id)
            return card;
    }
    return nullptr;
}

void TestHelpTab::open_detail(const QString &id)
{
    KitPanel *card = card_of(id);
    // Leaves just this helper, not the test that called it; the test is marked as failed but goes
    // on.
    QVERIFY(card);
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("SchoolMoreButton")), Qt::LeftButton);
}

void TestHelpTab::lists_the_schools_with_the_own_one_marked()
{
    open_tab();
    // The deferred first load and the one of becoming visible are one request.
    QCOMPARE(school_requests(), 1);
    QCOMPARE(text("HelpTitle"), QStringLiteral("Помощь и рекомендации"));
    QCOMPARE(text("HelpStatus"), QString());
    QCOMPARE(cards().size(), 3);
    QStringList names;
    for (KitPanel *card : cards())
        names << card->findChild<QLabel *>(QStringLiteral("SchoolName"))->text();
    QCOMPARE(names, (QStringList{"Автошкола «Перекрёсток»", "Revudured", "Старт"}));
    // One chip in the whole window, and it lies inside the card of s1: no other card has the mark.
    const QList<KitPanel *> chips = host_->findChildren<KitPanel *>(QStringLiteral("OwnSchoolChip"));
    QCOMPARE(chips.size(), 1);
    QVERIFY(card_of("s1")->isAncestorOf(chips.first()));
    // The address and the phone as listed, trimmed.
    QStringList lines;
    for (QLabel *label : card_of("s1")->findChildren<QLabel *>())
        lines << label->text();
    QVERIFY(lines.contains(QStringLiteral("ул. Ленина, 12")));
    QVERIFY(lines.contains(QStringLiteral("+7 (900) 123-45-67 доб. 2")));
}

// Both the user's school id and the id of the added school are empty. Comparing the two alone
// would mark that school as the user's own, so an empty id must match nothing. The fourth card
// shows that the school is still listed.
void TestHelpTab::no_own_school_without_a_school_id()
{
    user_.insert("schoolId", "");
    school().schools.append(QJsonObject{{"id", ""}, {"name", "Без номера"}});
    open_tab();
    QCOMPARE(cards().size(), 4);
    QVERIFY(host_->findChildren<KitPanel *>(QStringLiteral("OwnSchoolChip")).isEmpty());
}

void TestHelpTab::empty_list_is_asked_again_when_shown()
{
    school().schools = QJsonArray();
    open_tab();
    QVERIFY(find<QWidget>("HelpEmpty"));
    QCOMPARE(school_requests(), 1);
    // The shell leaving the section and opening it again.
    host_->hide();
    QTRY_VERIFY(!tab_->loading());
    host_->show();
    QTRY_VERIFY(!tab_->loading());
    // One request from opening, one from hiding and one from showing: while the list is empty,
    // each change of visibility asks again.
    QCOMPARE(school_requests(), 3);

    school().schools = sample_schools();
    // Hiding asks once more, since the list is still empty, and this time the three schools arrive
    // while the tab is hidden. After that, showing it must leave the request count alone.
    host_->hide();
    QTRY_COMPARE(cards().size(), 3);
    const int before = school_requests();
    host_->show();
    QCoreApplication::processEvents();
    QCOMPARE(school_requests(), before);
}

void TestHelpTab::load_failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("status_text");
    // Status 0 is no HTTP status. It tells the test to point the client at an address where
    // nothing listens.
    QTest::newRow("no connection") << 0 << QByteArray() << "Нет соединения с сервером. Проверьте интернет и повторите.";
    QTest::newRow("server down") << 503 << QByteArray() << "Сервер недоступен";
    QTest::newRow("server message") << 500 << QByteArray(R"({"error":{"code":"SERVER_ERROR","message":" Сбой базы "}})")
                                    << "Сбой базы";
    QTest::newRow("blank server message") << 403 << QByteArray(R"({"error":{"code":"FORBIDDEN","message":""}})")
                                          << "Не удалось загрузить данные. Попробуйте ещё раз.";
}

void TestHelpTab::load_failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, status_text);
    // The address or route has to be changed before open_tab(), since the first load starts as
    // soon as the tab is visible.
    if (status == 0)
        config_->save_overrides(FakeSchoolServer::closed_base_url(), QString());
    else
        server_->route("GET", QStringLiteral("/schools"), FakeReply::raw(status, body, "application/json"));
    open_tab();
    QCOMPARE(text("HelpStatus"), status_text);
    // The same label also carries the loading text, so the property tells an error from an
    // ordinary status.
    QVERIFY(find<QLabel>("HelpStatus")->property("status_error").toBool());
    QVERIFY(find<QWidget>("HelpListError"));
    QVERIFY(cards().isEmpty());

    // "Повторить" asks again; this time the school answers.
    if (status == 0)
        config_->save_overrides(server_->base_url(), QString());
    else
        server_->route("GET", QStringLiteral("/schools"), [this](const RecordedRequest &) {
            // The list is read when a request comes in, not when the route is set.
            return FakeReply::json(200, QJsonObject{{"schools", school().schools}});
        });
    click("HelpRetryButton");
    // The reply comes through the event loop, so the cards can only be waited for.
    QTRY_COMPARE(cards().size(), 3);
    QCOMPARE(text("HelpStatus"), QString());
}

void TestHelpTab::detail_shows_contacts_and_the_memo()
{
    open_tab();
    // The count is taken after the first load and compared at the end: opening a school and going
    // back work from the list already loaded.
    const int requests = school_requests();
    open_detail("s1");
    QCOMPARE(text("HelpTitle"), QStringLiteral("Автошкола «Перекрёсток»"));
    QCOMPARE(text("SchoolInfoName"), QStringLiteral("Автошкола «Перекрёсток»"));
    QStringList lines;
    for (QLabel *line : host_->findChildren<QLabel *>(QStringLiteral("SchoolInfoLine")))
        lines << line->text();
    QCOMPARE(lines,
             (QStringList{"Адрес: ул. Ленина, 12", "Телефон: +7 (900) 123-45-67 доб. 2",
                          "E-mail: info@perekrestok.example"}));
    QCOMPARE(text("SchoolInfoDescription"), QStringLiteral("Категории A, B и C, свой автодром."));
    for (const char *name : {"DocumentsCard", "RecommendationsCard"}) {
        const QList<QLabel *> labels = find<QWidget>(name)->findChildren<QLabel *>();
        // Each memo point has a label of its own for the bullet, so counting bullets counts the
        // points: five on each card.
        QCOMPARE(int(std::count_if(labels.begin(), labels.end(),
                                   [](QLabel *label) { return label->text() == QStringLiteral("•"); })),
                 5);
    }
    // More labels than bullets means there is text beside them.
    QVERIFY(find<QWidget>("DocumentsCard")->findChildren<QLabel *>().size() > 5);

    click("HelpBackButton");
    QCOMPARE(cards().size(), 3);
    QCOMPARE(text("HelpTitle"), QStringLiteral("Помощь и рекомендации"));
    QCOMPARE(school_requests(), requests);
}

// A field the school lacks gets no label at all, rather than an empty one. The memo cards and both
// buttons do not depend on the school's data and stay.
void TestHelpTab::detail_of_a_school_with_only_a_phone()
{
    open_tab();
    open_detail("s2");
    QCOMPARE(text("HelpTitle"), QStringLiteral("Revudured"));
    const QList<QLabel *> lines = host_->findChildren<QLabel *>(QStringLiteral("SchoolInfoLine"));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first()->text(), QStringLiteral("Телефон: 8 800 555-01-02"));
    QVERIFY(!host_->findChild<QLabel *>(QStringLiteral("SchoolInfoDescription")));
    for (const char *name : {"DocumentsCard", "RecommendationsCard", "HelpCallButton", "HelpApplyButton"})
        QVERIFY(find<QWidget>(name));
}

void TestHelpTab::back_keys_leave_the_detail_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("alt+left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("system back") << int(Qt::Key_Back) << int(Qt::NoModifier);
}

namespace {

// Counts the keys that reach the shell around the section.
class KeyCount : public QObject {
public:
    int keys = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The Alt of Alt+Left comes as a press of its own.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Alt)
            ++keys;
        // Counts without swallowing: the event goes on to the object as usual.
        return false;
    }
};

} // namespace

void TestHelpTab::back_keys_leave_the_detail()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    open_tab();
    KeyCount shell;
    host_->installEventFilter(&shell);
    open_detail("s1");
    QVERIFY(find<QWidget>("HelpBackButton"));
    // Back on the keyboard does what "‹ К списку" does; the shell keeps the section open.
    QTest::keyClick(tab_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Zero means the section used the key itself. On the list the same key must get through, and
    // the count becomes 1.
    QCOMPARE(shell.keys, 0);
    QCOMPARE(cards().size(), 3);
    QCOMPARE(text("HelpTitle"), QStringLiteral("Помощь и рекомендации"));
    // On the list itself the key is the shell's, which closes the section.
    QTest::keyClick(tab_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shell.keys, 1);
    host_->removeEventFilter(&shell);
}

// The focused button is destroyed along with the school page, so the section has to choose a new
// place for the focus: the button of the school just left.
void TestHelpTab::back_key_leaves_the_focus_on_the_school_left()
{
    open_tab();
    host_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    open_detail("s3");
    QWidget *call = find<QWidget>("HelpCallButton");
    // The focus is put on a control inside the page, so that leaving the page really takes it
    // away.
    call->setFocus();
    QTest::keyClick(call, Qt::Key_Escape);
    QCOMPARE(cards().size(), 3);
    // The focus that went with the page lands on the school left, not on "Билеты ПДД".
    QWidget *more = card_of("s3")->findChild<QWidget *>(QStringLiteral("SchoolMoreButton"));
    QTRY_COMPARE(QApplication::focusWidget(), more);
}

// The card's button that opened the page goes with the list: the keys stay with the section, so
// Escape goes back to the list, not past it to what follows in the window (the launcher).
void TestHelpTab::school_opened_by_the_keys_steps_back_by_the_keys()
{
    open_tab();
    auto *after = new QPushButton(QStringLiteral("Билеты ПДД"), host_.get());
    host_->layout()->addWidget(after);
    after->show();
    // Set on the neighbouring button, not on the host: a count above zero would mean the focus had
    // slipped out of the section.
    KeyCount outside;
    after->installEventFilter(&outside);
    host_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    QWidget *more = card_of("s2")->findChild<QWidget *>(QStringLiteral("SchoolMoreButton"));
    // The shell's launcher comes next in the window's tab order, as it may in the app.
    QWidget::setTabOrder(more, after);
    more->setFocus(Qt::TabFocusReason);
    QTest::keyClick(more, Qt::Key_Space);
    QVERIFY(find<QWidget>("HelpBackButton"));
    QWidget *focus = QApplication::focusWidget();
    // The tab itself may hold the focus, or a control in it. Either way a key starts its way up
    // inside the section.
    QVERIFY(focus && (focus == tab_ || tab_->isAncestorOf(focus)));
    QTest::keyClick(focus, Qt::Key_Escape);
    QCOMPARE(outside.keys, 0);
    QCOMPARE(cards().size(), 3);
    QCOMPARE(text("HelpTitle"), QStringLiteral("Помощь и рекомендации"));
    // And the keys are back on the school they opened.
    QTRY_COMPARE(QApplication::focusWidget(), card_of("s2")->findChild<QWidget *>(QStringLiteral("SchoolMoreButton")));
    after->removeEventFilter(&outside);
}

// A refresh that succeeds goes back to the list, while one that fails stays with the school that
// was open.
void TestHelpTab::refresh_from_the_detail_view()
{
    open_tab();
    open_detail("s3");
    click("HelpRefreshButton");
    // Looked at before the event loop runs again: the reply cannot have arrived yet, so the
    // skeleton and the loading text must be there straight after the click.
    QVERIFY(tab_->loading());
    QVERIFY(find<QWidget>("HelpSkeleton"));
    QCOMPARE(text("HelpStatus"), QStringLiteral("Загрузка автошкол…"));
    QTRY_COMPARE(cards().size(), 3);
    QCOMPARE(text("HelpTitle"), QStringLiteral("Помощь и рекомендации"));

    // A failed refresh leaves the school's name in the header.
    open_detail("s3");
    // Replaces the route only now, so that the refresh before it has succeeded and there is a
    // loaded list to lose.
    server_->route("GET", QStringLiteral("/schools"), FakeReply::raw(503, QByteArray()));
    click("HelpRefreshButton");
    QTRY_VERIFY(host_->findChild<QWidget *>(QStringLiteral("HelpListError")));
    QCOMPARE(text("HelpTitle"), QStringLiteral("Старт"));
    // The error takes the place of the page, but the schools loaded earlier are kept.
    QCOMPARE(tab_->schools().size(), 3);
}

// The system gets the number from dial_number(), with "tel:" before it. For s1 the extension is
// part of it: +7 (900) 123-45-67 доб. 2 becomes +790012345672.
void TestHelpTab::call_data()
{
    // clang-format off
    QTest::addColumn<QString>("school");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("status");
    QTest::newRow("dials every digit") << "s1" << true << "tel:+790012345672" << "";
    // The system would agree to open here, so the empty url shows that it is not even asked.
    QTest::newRow("no phone") << "s3" << true << "" << "У этой школы не указан телефон.";
    // The refused url is still recorded, as the attempt was made. The message gives the number as
    // the school wrote it, so the user can read it and dial by hand.
    QTest::newRow("the system refuses") << "s2" << false << "tel:88005550102"
                                        << "Не удалось открыть звонилку. Номер: 8 800 555-01-02";
    // clang-format on
}

void TestHelpTab::call()
{
    QFETCH(QString, school);
    QFETCH(bool, opens);
    QFETCH(QString, url);
    QFETCH(QString, status);
    system_->open_result = opens;
    open_tab();
    open_detail(school);
    click("HelpCallButton");
    // No url means no call at all, which is an empty list and not a list with one empty string.
    QCOMPARE(system_->opened_urls, url.isEmpty() ? QStringList() : QStringList{url});
    QCOMPARE(text("HelpStatus"), status);
    QCOMPARE(find<QLabel>("HelpStatus")->property("status_error").toBool(), !status.isEmpty());
}

// These rows show that the card passes position, time and button on to the tap rule. The exact
// limits are covered by the rows for TapTracker.
void TestHelpTab::tap_on_a_card_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("after_ms");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("still, 500 ms") << 0 << 500 << Qt::LeftButton << true;
    QTest::newRow("drag of 30 px") << 30 << 100 << Qt::LeftButton << false;
    QTest::newRow("still, 800 ms") << 0 << 800 << Qt::LeftButton << false;
    QTest::newRow("right button") << 0 << 100 << Qt::RightButton << false;
}

void TestHelpTab::tap_on_a_card()
{
    QFETCH(int, moved);
    QFETCH(int, after_ms);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, opens);
    open_tab();
    KitPanel *card = card_of("s3");
    // A point close to the corner of the drawn box, where the card has no child. The next line
    // makes sure of that, since a label or button there would be pressed instead of the card.
    const QPoint point = card->box_rect().topLeft() + QPoint(UIKit::px(10), UIKit::px(6));
    QCOMPARE(card->childAt(point), nullptr);
    QTest::mousePress(card, button, Qt::NoModifier, point);
    // The time between press and release comes from the test's clock, so 800 ms pass without
    // waiting.
    clock_->advance(after_ms);
    QTest::mouseRelease(card, button, Qt::NoModifier, point + QPoint(0, moved));
    // Compared without waiting: a tap opens the school during the release itself.
    QCOMPARE(text("HelpTitle"), opens ? QStringLiteral("Старт") : QStringLiteral("Помощь и рекомендации"));
}

void TestHelpTab::tickets_button_reaches_the_shell()
{
    open_tab();
    TicketsShell shell;
    // The result lists the signals that were connected, so this also shows that the section
    // declares no other signal for the shell.
    QCOMPARE(ShellContract::connect_section(tab_, &shell), QStringList{"open_tickets_requested"});
    click("HelpTicketsButton");
    QCOMPARE(shell.opened, 1);
    open_detail("s1");
    click("HelpTicketsButton");
    // Connected once, yet the button on the school page works too: the signal belongs to the tab,
    // not to the button of one page.
    QCOMPARE(shell.opened, 2);
}

void TestHelpTab::apply_opens_a_bound_form_and_close_removes_it()
{
    open_tab();
    open_detail("s1");
    const int requests = school_requests();
    click("HelpApplyButton");
    // A guarded pointer, because the test has to see the form being deleted.
    QPointer<ApplicationForm> form = tab_->form();
    QVERIFY(form);
    QCOMPARE(form->parentWidget(), tab_);
    // Size and visibility are compared only after the opening motion has ended. The form then
    // covers the whole tab.
    finish_motion();
    QCOMPARE(form->geometry(), tab_->rect());
    QVERIFY(form->isVisible());
    QCOMPARE(form->school_id(), QStringLiteral("s1"));
    QCOMPARE(text("FormSchoolLine"), QStringLiteral("Revudured: Автошкола «Перекрёсток»"));
    // Gives a load that was put off to the event loop the chance to start before the requests are
    // counted.
    QCoreApplication::processEvents();
    // A form bound to a school does not list the schools.
    QCOMPARE(school_requests(), requests);

    // A second press replaces the open form.
    click("HelpApplyButton");
    // The new form is there at once, while the old one may be deleted a little later, hence the
    // wait on the next line.
    QVERIFY(tab_->form() && tab_->form() != form);
    QTRY_VERIFY(!form);
    form = tab_->form();

    click("FormCancelButton");
    // Cancelling clears form() right away, and the object itself follows through the event loop.
    // The school page below is still the one that was open, and nothing was loaded again.
    QVERIFY(!tab_->form());
    QTRY_VERIFY(!form);
    QCOMPARE(text("HelpTitle"), QStringLiteral("Автошкола «Перекрёсток»"));
    QCOMPARE(school_requests(), requests);
}

// The factory may return null. The button then leaves a message in the status line, and the tab
// has no form.
void TestHelpTab::apply_without_a_form()
{
    form_available_ = false;
    open_tab();
    open_detail("s1");
    click("HelpApplyButton");
    QCOMPARE(text("HelpStatus"), QStringLiteral("Модуль заявки недоступен."));
    QVERIFY(!tab_->form());
}

// Each of the three back keys is tried once, and the form is opened both by keyboard and by mouse,
// since both ways have to hand the focus over.
void TestHelpTab::form_takes_the_keys_and_gives_them_back_data()
{
    // clang-format off
    QTest::addColumn<bool>("by_mouse");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("space, escape") << false << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("space, system back") << false << int(Qt::Key_Back) << int(Qt::NoModifier);
    QTest::newRow("tap, alt+left") << true << int(Qt::Key_Left) << int(Qt::AltModifier);
    // clang-format on
}

void TestHelpTab::form_takes_the_keys_and_gives_them_back()
{
    QFETCH(bool, by_mouse);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    open_tab();
    host_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    open_detail("s1");
    finish_motion();
    // The pointer stays good for the whole test, because the form opens over the school page and
    // does not rebuild it.
    auto *apply = find<QPushButton>("HelpApplyButton");
    const auto press_apply = [apply, by_mouse] {
        if (by_mouse) {
            QTest::mouseClick(apply, Qt::LeftButton);
            return;
        }
        apply->setFocus(Qt::TabFocusReason);
        QTest::keyClick(apply, Qt::Key_Space);
    };
    // False also when the form is gone or nothing has the focus, so it can be called at any
    // moment.
    const auto in_form = [](const ApplicationForm *form) {
        const QWidget *focus = QApplication::focusWidget();
        return form && focus && (focus == form || form->isAncestorOf(focus));
    };
    press_apply();
    QPointer<ApplicationForm> form = tab_->form();
    QVERIFY(form);
    QVERIFY(in_form(form));
    // A second Space reaches the form, not the button under it: no new form over this one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The same object as before: a form replaced by a second one would have another address.
    QCOMPARE(tab_->form(), form.data());

    // The back key closes the form, and the section and the shell keep their pages.
    KeyCount shell;
    // Installed only around the back key, so the Space pressed before it is not counted.
    host_->installEventFilter(&shell);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    host_->removeEventFilter(&shell);
    QCOMPARE(shell.keys, 0);
    QVERIFY(!tab_->form());
    QTRY_VERIFY(!form);
    QCOMPARE(text("HelpTitle"), QStringLiteral("Автошкола «Перекрёсток»"));
    // The focus is back on the button that opened the form, after a tap as well as after Space.
    QCOMPARE(QApplication::focusWidget(), apply);

    // Tab and Shift+Tab go round the form's controls and never to those under the backdrop.
    press_apply();
    form = tab_->form();
    QVERIFY(form);
    // Twenty steps in each direction, checked one by one, so a single step outside the form is
    // caught even if the next would lead back in. On failure the name of the control that took the
    // focus is printed.
    for (const Qt::Key step : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), step);
            QVERIFY2(in_form(form),
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                            : QStringLiteral("no focus")));
        }
    }
}

void TestHelpTab::render_data()
{
    PictureRows::add();
}

void TestHelpTab::render()
{
    PICTURE_ROW(theme, scale);
    UIKit::apply_theme(host_.get());
    // The theme and size are set before the tab is built, and the picture is taken once the motion
    // has ended, so it shows a settled page.
    host_->resize(400, 1500);
    open_tab();
    open_detail("s1");
    finish_motion();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("help_school"), theme, scale));
}

// Needs a full QApplication, as the tests work with widgets, focus and an active window.
QTEST_MAIN(TestHelpTab)
#include "tst_help_tab.moc"
