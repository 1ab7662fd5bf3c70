// The instructor and theory sections over the real API client against the fake school: who sees
// what, what starts a load or a replay, the forms online and offline, the replay of queued
// changes, and sections freed while their requests are on their way.
#include "api_fixture.h"
#include "layer_fixture.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel.h"
#include "schedule/slot_cache.h"
#include "file_size_limit.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_list.h"
#include "tabs/instructor_tab.h"
#include "tabs/theory_tab.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace {

// Serves as both the toast and the status line of a change kept on the device, so the tests
// compare it with toasts_.texts() and with status_text().
const QString KEPT = QStringLiteral("Сохранено — изменения появятся при подключении");
const QString STOPPED = QStringLiteral("Часть изменений не отправилась — повторим позже");

// One material as the tests put it into the school's model and into the saved snapshot, so both
// sources give the same card. The stamp 2026-03-01T12:00:00 is what list_states expects to read as
// "Обновлено: 01.03.2026 12:00".
QJsonObject material(const QString &id, const QString &tab, const QString &title, const QString &url = {})
{
    QJsonObject record{{"id", id},        {"tab", tab},
                       {"title", title},  {"summary", "Кратко о главном"},
                       {"body", "Текст"}, {"updatedAt", "2026-03-01T12:00:00"}};
    // Without a link the key is left out altogether, which gives a card with no Link button:
    // keys_reach_every_button_of_the_cards counts three buttons with a url and two without.
    if (!url.isEmpty())
        record.insert("url", url);
    return record;
}

} // namespace

// Each test talks to a section through its widgets and public calls, then checks three places: the
// requests the server recorded, the toasts, and the stored files read through cache(). What is not
// declared here, such as server_, school_, api_, clock_, dir_ and system_, comes from ApiFixture.
class TestContentTab : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roles_data();
    void roles();
    void section_texts_data();
    void section_texts();
    void panel_that_cannot_be_made_is_reported();
    void numeric_account_id_owns_the_cache();
    void triggers_data();
    void triggers();
    void signed_out_meanwhile_turns_to_the_guest_state();
    void list_states_data();
    void list_states();
    void form_rules_data();
    void form_rules();
    void online_save_outcomes_data();
    void online_save_outcomes();
    void busy_form_ignores_a_second_press();
    void back_keys_leave_the_form_data();
    void back_keys_leave_the_form();
    void status_comes_into_view_but_reloads_keep_the_place();
    void offline_create_is_sent_once_when_the_server_is_back();
    void change_the_queue_cannot_take_stays_in_its_form_data();
    void change_the_queue_cannot_take_stays_in_its_form();
    void offline_delete_of_the_only_material_empties_the_lists_data();
    void offline_delete_of_the_only_material_empties_the_lists();
    void edit_of_an_item_made_offline_folds_into_its_creation();
    void cleared_link_reaches_the_server_through_the_queue();
    void replay_stops_at_a_failure_that_may_pass();
    void replay_that_sends_nothing_redraws_from_the_cache();
    void replay_drops_a_refused_edit_with_its_text_data();
    void replay_drops_a_refused_edit_with_its_text();
    void replay_takes_forty_changes_per_run();
    void replay_sends_once_a_change_the_file_gave_no_plain_id();
    void sections_replay_only_their_own_changes();
    void freed_while_loading();
    void freed_while_replaying_keeps_the_accepted_change_out_of_the_queue();
    void links_open_only_as_web_addresses();
    void keys_reach_every_button_of_the_cards();
    void long_lists_lay_out_only_what_is_seen();
    void pictures_data();
    void pictures();

private:
    // Returns the section still hidden, so that the test decides when show() happens and what it
    // starts. The newest section is also held in tab_; one made earlier stays alive under the
    // window's screen until it is deleted or its parent goes.
    ContentTabBase *make_tab(const QString &tab = QStringLiteral("instructor"));
    void sign_in(const QString &role, const QJsonObject &extra = {});
    // One health check, awaited to its end. It is also the tests' way to send a health report to
    // living sections, and with /health routed to 503 the same call takes the client offline.
    void go_online() { QCoro::waitFor(api_->check_health()); }
    // Rows added to a shown column appear on the next turn of the loop.
    void wait_idle(ContentTabBase *tab)
    {
        // Both flags have to be down, since a replay may be followed by a load. Checks on
        // requests, toasts or lists come after this wait, or they would look at work half done.
        QTRY_VERIFY(!tab->loading() && !tab->syncing());
        QCoreApplication::processEvents();
    }
    // Built anew at each call over the same two files, and the section gets its cache from this
    // function too. A change prepared by the test is therefore seen by the section, and the
    // section's writes are seen by the test.
    ContentCache cache() { return ContentCache(*snapshots_, *queue_, *clock_); }
    void fill(ContentTabBase *tab, const QString &key, const QString &text);
    void press(QWidget *in, const char *name);
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    static QStringList shown_texts(QWidget *in);
    // The painted cards: how many show the chip or the button, and a tap on a card's button.
    static int chips(ContentTabBase *tab, const QString &name);
    // Counts over the materials and the schedule together, so an expected 0 means that neither
    // visible list offers the button.
    static int actions(ContentTabBase *tab, ContentCardList::Action action);
    void tap(ContentCardList *rows, int row, ContentCardList::Action action);

    std::unique_ptr<LayerWindow> window_;
    std::unique_ptr<ContentSnapshotFile> snapshots_;
    std::unique_ptr<ContentQueueFile> queue_;
    // Shared, since each SlotCache handed to a schedule panel is built on this one store.
    std::shared_ptr<SlotStore> slots_;
    RecordingToasts toasts_;
    // Read by the context's functions at each call, so a test can sign the user out under a living
    // section by flipping it. user_ and role_ work the same way.
    bool logged_in_ = true;
    // False makes the context's panel factory return null, the case checked in
    // panel_that_cannot_be_made_is_reported.
    bool panel_available_ = true;
    QJsonObject user_;
    QString role_;
    // Goes null by itself when the section is deleted, so the tests that free their section leave
    // nothing for cleanup() to delete twice.
    QPointer<ContentTabBase> tab_;
};

// Qt Test runs this before each test function and each data row, all on one object, so whatever a
// row may have changed has to be set again here.
void TestContentTab::init()
{
    QVERIFY(start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1"), true));
    // A fixed time keeps anything derived from the clock the same on each run. The lessons in the
    // test data, on 11 and 12 March 2026, lie after it.
    clock_->set_utc(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
    window_ = std::make_unique<LayerWindow>();
    // Both files live in the test's own folder. The queue file's path there is also what
    // change_the_queue_cannot_take_stays_in_its_form blocks with a folder or a huge file.
    snapshots_ = std::make_unique<ContentSnapshotFile>(dir_->folder());
    queue_ = std::make_unique<ContentQueueFile>(dir_->folder(), *clock_);
    slots_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    toasts_.shown.clear();
    logged_in_ = true;
    panel_available_ = true;
    // Staff by default, so the forms and the edit buttons are open. Tests about students or guests
    // sign in again or drop logged_in_.
    sign_in(QStringLiteral("teacher"));
}

// Takes things down in the reverse order of use: the section first, as its context refers to the
// API client, the clock, the toasts and this object's files, and the API last.
void TestContentTab::cleanup()
{
    delete tab_;
    // Objects given up with deleteLater() are destroyed here, while the window and the stores they
    // may refer to still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_.reset();
    slots_.reset();
    queue_.reset();
    snapshots_.reset();
    stop_api();
}

void TestContentTab::sign_in(const QString &role, const QJsonObject &extra)
{
    // The fields in extra go in after the defaults, so a test can add an assigned teacher or
    // replace one of the three default keys.
    user_ = QJsonObject{{"id", SELF}, {"fullName", "Я"}, {"role", role}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        user_.insert(it.key(), it.value());
    // Kept beside the record because the context asks for the role through a function of its own.
    role_ = role;
    // The school has to know the account as well, since the section's requests are answered from
    // its model.
    school_->model().add_user(user_);
}

ContentTabBase *TestContentTab::make_tab(const QString &tab)
{
    // The context holds references to the fixture's objects and functions that capture this, so
    // the section must not outlive them. The functions are called when the section needs a value;
    // signed out, they give an empty record and an empty role.
    ContentContext context{*api_,
                           *clock_,
                           toasts_,
                           *system_,
                           [this] { return cache(); },
                           [this] { return logged_in_; },
                           [this] { return logged_in_ ? user_ : QJsonObject(); },
                           [this] { return logged_in_ ? role_ : QString(); },
                           [this](QWidget *host) -> SchedulePanel * {
                               // The factory is called when the schedule is opened, not when the
                               // section is made, so the flag may be set at any time before that.
                               if (!panel_available_)
                                   return nullptr;
                               SchedulePanelContext panel{*clock_,
                                                          api_.get(),
                                                          [this] { return user_; },
                                                          [this] { return role_; },
                                                          [this] { return SlotCache(slots_); },
                                                          &toasts_,
                                                          [](const QString &) {}};
                               // The host becomes the panel's parent, so the panel is freed with
                               // its section. The roles test checks both this parent and that a
                               // second press brings back the same panel.
                               return new SchedulePanel(std::move(panel), host);
                           }};
    // Any key but "theory" gives the instructor section, the default of make_tab().
    if (tab == QLatin1String("theory"))
        tab_ = new TheoryTab(std::move(context), window_->screen);
    else
        tab_ = new InstructorTab(std::move(context), window_->screen);
    // The section is placed by hand over the whole screen. A test that resizes the window sets the
    // screen's geometry first and makes its section after that.
    tab_->setGeometry(window_->screen->rect());
    return tab_;
}

// Replaces the text of a form field found by its key, for one-line and multi-line controls alike.
// It sets the text directly rather than typing it, so spaces and wrong dates reach the form's own
// check unchanged.
void TestContentTab::fill(ContentTabBase *tab, const QString &key, const QString &text)
{
    QWidget *control = tab->modal_field(key);
    QVERIFY2(control, qPrintable(key));
    if (auto *line = qobject_cast<KitLineEdit *>(control))
        line->setText(text);
    else if (auto *area = qobject_cast<KitTextArea *>(control))
        area->setPlainText(text);
}

void TestContentTab::press(QWidget *in, const char *name)
{
    // isVisibleTo() asks whether the button would be seen if the container were, so this works for
    // a window that is not on screen. The check comes before the click, so a missing or hidden
    // button is reported by its name and is not clicked.
    auto *button = in->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(button && button->isVisibleTo(in), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The recorded requests with exactly this method and path, in the order the server lists them:
// "/materials" does not take in "/materials/m-1", so creations and edits are counted apart.
QList<RecordedRequest> TestContentTab::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : server_->requests()) {
        if (r.method == method && r.path() == path)
            out << r;
    }
    return out;
}

// The text a reader would find in the widget: first the labels, then the buttons, then the painted
// cards. list_states compares whole lists, so the order matters: "Повторить" is a button and comes
// after the glyph and the two lines of its message.
QStringList TestContentTab::shown_texts(QWidget *in)
{
    QStringList out;
    for (QLabel *label : in->findChildren<QLabel *>())
        if (label->isVisibleTo(in) && !label->text().isEmpty())
            out << label->text();
    for (QPushButton *button : in->findChildren<QPushButton *>())
        if (button->isVisibleTo(in))
            out << button->text();
    // The cards are painted by the list and have no labels of their own, so each row is asked for
    // its texts.
    for (ContentCardList *rows : in->findChildren<ContentCardList *>())
        if (rows->isVisibleTo(in))
            for (int row = 0; row < rows->count(); ++row)
                out << rows->texts(row);
    return out;
}

// A hidden list adds nothing, and a chip that a row names twice counts twice. With two queued
// creations the expected sum for "PendingChip" is 2.
int TestContentTab::chips(ContentTabBase *tab, const QString &name)
{
    int found = 0;
    for (ContentCardList *rows : {tab->frame().material_rows, tab->frame().schedule_rows})
        if (rows->isVisibleTo(tab))
            for (int row = 0; row < rows->count(); ++row)
                found += int(rows->chip_names(row).count(name));
    return found;
}

int TestContentTab::actions(ContentTabBase *tab, ContentCardList::Action action)
{
    int found = 0;
    for (ContentCardList *rows : {tab->frame().material_rows, tab->frame().schedule_rows})
        if (rows->isVisibleTo(tab))
            for (int row = 0; row < rows->count(); ++row)
                found += int(rows->actions(row).count(action));
    return found;
}

// Clicks the middle of a painted button, as there is no child widget to press. The rectangle is in
// the list's own coordinates, where the click is sent, and an empty one fails the test before any
// click is made.
void TestContentTab::tap(ContentCardList *rows, int row, ContentCardList::Action action)
{
    QVERIFY(rows->isVisible());
    const QRect button = rows->action_rect(row, action);
    QVERIFY(!button.isEmpty());
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, button.center());
}

// --- who sees what -------------------------------------------------------------------------

void TestContentTab::roles_data()
{
    QTest::addColumn<QString>("role"); // empty: nobody signed in
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("panel_mode"); // empty: the sign-in toast instead
    // One student record for two rows: in the instructor section it gives no one to write to, in
    // the theory section it gives "t2". This shows that each section looks at its own assigned
    // teacher.
    const QJsonObject theory_only{{"teacherTheoryId", "t2"}};
    QTest::newRow("guest") << "" << QJsonObject() << "instructor" << false << ""
                           << "";
    QTest::newRow("student, no instructor")
        << "student" << theory_only << "instructor" << false << "" << PanelRules::MODE_STUDENT;
    QTest::newRow("student, instructor") << "student" << QJsonObject{{"teacherInstructorId", "i1"}} << "instructor"
                                         << false << "i1" << PanelRules::MODE_STUDENT;
    QTest::newRow("student, theory teacher")
        << "student" << theory_only << "theory" << false << "t2" << PanelRules::MODE_STUDENT;
    // The role decides who is staff, not the kind of teacher: a theory teacher may edit in the
    // instructor section and gets the panel in teacher mode.
    QTest::newRow("theory teacher in instructor") << "teacher" << QJsonObject{{"teacherKind", "theory"}} << "instructor"
                                                  << true << "" << PanelRules::MODE_TEACHER;
    QTest::newRow("admin") << "admin" << QJsonObject() << "theory" << true << "" << PanelRules::MODE_TEACHER;
}

void TestContentTab::roles()
{
    QFETCH(QString, role);
    QFETCH(QJsonObject, extra);
    QFETCH(QString, tab);
    QFETCH(bool, staff);
    QFETCH(QString, peer);
    QFETCH(QString, panel_mode);
    // The teacher signed in by init() stays in user_ for the guest row; with the flag down the
    // context gives an empty record and role instead.
    logged_in_ = !role.isEmpty();
    if (logged_in_)
        sign_in(role, extra);
    // The client is online before the section exists, so show() loads at once. The record is then
    // cleared of the health check, and what follows comes from the section.
    go_online();
    server_->clear_requests();
    ContentTabBase *section = make_tab(tab);
    section->show();
    wait_idle(section);
    // The shell connects these by name.
    QVERIFY(section->metaObject()->indexOfSignal("chat_requested(QString)") >= 0);
    QVERIFY(section->metaObject()->indexOfSignal("open_login_requested()") >= 0);
    const ContentTabView::Frame &frame = section->frame();
    QCOMPARE(frame.staff_row->isVisibleTo(section), staff);
    // The staff row and the right to edit go together in each of the rows, and so do the guest box
    // and the hidden lists. The chat button depends on something else, an assigned teacher.
    QCOMPARE(section->can_edit_content(), staff);
    QCOMPARE(frame.guest_box->isVisibleTo(section), !logged_in_);
    QCOMPARE(frame.lists->isVisibleTo(section), logged_in_);
    QCOMPARE(frame.chat->isVisibleTo(section), !peer.isEmpty());
    QCOMPARE(frame.chat->text(), section->hooks().chat_button_text);

    QSignalSpy chat(section, &ContentTabBase::chat_requested);
    // Called directly, since without a teacher the chat button is hidden and cannot be pressed.
    // The request itself must then answer with a toast and send no signal.
    section->request_chat();
    if (peer.isEmpty()) {
        QCOMPARE(chat.size(), 0);
        QCOMPARE(toasts_.texts().last(), QStringLiteral("Преподаватель не закреплён"));
    } else {
        QCOMPARE(chat.size(), 1);
        QCOMPARE(chat.first().first().toString(), peer);
    }

    toasts_.shown.clear();
    press(section, "ContentScheduleButton");
    if (panel_mode.isEmpty()) {
        // A guest gets a toast and no panel is made. The sign-in button in the guest box is what
        // asks the shell for the login.
        QVERIFY(!section->schedule_panel());
        QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Войдите, чтобы открыть расписание")});
        QSignalSpy login(section, &ContentTabBase::open_login_requested);
        press(section, "ContentLoginButton");
        QCOMPARE(login.size(), 1);
        // A refresh does not bring a guest out of the guest state and asks the server for no
        // materials.
        section->refresh();
        QVERIFY(section->frame().guest_box->isVisibleTo(section));
        QVERIFY(requests("GET", "/materials").isEmpty());
    } else {
        SchedulePanel *panel = section->schedule_panel();
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QStringLiteral("SchedulePanel"));
        QCOMPARE(panel->parentWidget(), section);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->mode(), panel_mode);
        // The section under the panel takes no key, as it takes no tap.
        QVERIFY(!frame.refresh->isEnabled() && !frame.schedule->isEnabled());
        section->close_modal(); // as the guest state does: the panel still covers the section
        QVERIFY(!frame.refresh->isEnabled());
        // Closing the panel hides it and hands the keys back to the section; the panel object
        // stays for the next press.
        panel->close_panel();
        QVERIFY(!panel->isVisible());
        QVERIFY(frame.refresh->isEnabled() && frame.schedule->isEnabled());
        press(section, "ContentScheduleButton");
        QCOMPARE(section->schedule_panel(), panel); // kept for the next use
        // The reopened panel may be loading, so the test lets it finish before cleanup() takes the
        // server down.
        QTRY_VERIFY(!panel->is_loading());
    }
}

void TestContentTab::section_texts_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("texts"); // title, subtitle, chat button, materials and schedule subtitles
    QTest::newRow("instructor") << "instructor"
                                << QStringList{"Инструктор", "Материалы и расписание практических занятий",
                                               "Написать инструктору", "Учебные материалы от инструктора",
                                               "Ближайшие практические занятия"};
    QTest::newRow("theory") << "theory"
                            << QStringList{"Теория", "Материалы и расписание теоретических занятий",
                                           "Написать преподавателю", "Материалы от преподавателя теории",
                                           "Ближайшие теоретические занятия"};
}

void TestContentTab::section_texts()
{
    QFETCH(QString, tab);
    QFETCH(QStringList, texts);
    // Both teachers are assigned, so the chat button is visible in either section. shown_texts()
    // skips hidden buttons, and the button's text is among those looked for.
    sign_in(QStringLiteral("student"), QJsonObject{{"teacherInstructorId", "i1"}, {"teacherTheoryId", "t2"}});
    ContentTabBase *section = make_tab(tab);
    section->show();
    wait_idle(section);
    QCOMPARE(section->hooks().tab_key, tab);
    const QStringList shown = shown_texts(section);
    for (const QString &text : texts)
        QVERIFY2(shown.contains(text), qPrintable(text));
    QCOMPARE(section->frame().chat->text(), texts.at(2));
    QCOMPARE(section->frame().refresh->toolTip(), QStringLiteral("Обновить"));
    // The client has not been brought online in this test, so the offline mark "Нет связи" belongs
    // to the expected texts.
    for (const char *text : {"Расписание и запись", "Материалы", "Расписание", "Нет связи"})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
}

void TestContentTab::panel_that_cannot_be_made_is_reported()
{
    panel_available_ = false;
    ContentTabBase *section = make_tab();
    // The section is not shown; opening the schedule still reports the missing panel with one
    // toast and leaves no panel behind.
    section->open_schedule();
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Модуль «Расписание и запись» недоступен")});
    QVERIFY(!section->schedule_panel());
}

// The account id arrives as the JSON number 77 and has to become the owner "77". Taking the files
// over also drops the other account's list and its queued change, so neither is shown or sent
// under the new name.
void TestContentTab::numeric_account_id_owns_the_cache()
{
    // Another account's list and change are left in the files.
    cache().bind_owner(QStringLiteral("someone-else"));
    cache().save_snapshot("instructor", ContentRecords::KIND_MATERIALS,
                          QJsonArray{material("m-9", "instructor", "Чужой материал")});
    cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", "Чужое"}});
    // Changes the record before make_tab(), so the section sees the numeric id from its first look
    // at the user.
    user_.insert("id", 77);
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    QCOMPARE(cache().owner_id(), QStringLiteral("77"));
    QVERIFY(section->materials().isEmpty());
    QCOMPARE(cache().pending_count(), 0);
}

// --- what starts a load or a replay --------------------------------------------------------

void TestContentTab::triggers_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("online_before"); // the client counts the server online when it happens
    QTest::addColumn<bool>("queued");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("expect"); // "replay", "load" or "none"
    // clang-format off
    QTest::newRow("shown, online, queued") << "show" << true << true << true << "replay";
    QTest::newRow("shown, online") << "show" << true << false << true << "load";
    QTest::newRow("shown, offline, queued") << "show" << false << true << true << "none";
    // Refresh does not trust the offline state: it asks /health itself and then acts on the
    // answer, which is why it reaches the server here and show() in the row above does not.
    QTest::newRow("refresh checks first, queued") << "refresh" << false << true << true << "replay";
    QTest::newRow("refresh checks first") << "refresh" << false << false << true << "load";
    // A hidden section still sends its queued changes when the server is back, but with nothing
    // queued it does not load lists nobody sees.
    QTest::newRow("health, hidden, queued") << "health" << false << true << false << "replay";
    QTest::newRow("health, hidden") << "health" << false << false << false << "none";
    QTest::newRow("health, shown") << "health" << false << false << true << "load";
    QTest::newRow("health again while online, shown") << "health" << true << false << true << "load";
    // clang-format on
}

void TestContentTab::triggers()
{
    QFETCH(QString, event);
    QFETCH(bool, online_before);
    QFETCH(bool, queued);
    QFETCH(bool, shown);
    QFETCH(QString, expect);
    // The files belong to one account. Left by another owner, the queued change would be dropped
    // when the section takes them over, as numeric_account_id_owns_the_cache shows, and the replay
    // rows would have nothing to send.
    cache().bind_owner(SELF);
    if (queued)
        cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", "Знаки"}});
    // Before the section is made, so that this health report is not itself taken as the event
    // under test.
    if (online_before)
        go_online();
    ContentTabBase *section = make_tab();
    wait_idle(section);
    // For the other events the section is shown ahead of time and left to finish, and the record
    // is cleared after that. Otherwise the requests started by show() would be counted for the
    // event.
    if (shown && event != QLatin1String("show"))
        section->show();
    wait_idle(section);
    server_->clear_requests();
    if (event == QLatin1String("show"))
        section->show();
    else if (event == QLatin1String("refresh"))
        QCoro::waitFor(section->refresh_now());
    else
        go_online();
    wait_idle(section);
    // One more turn of the loop and a second wait take in work that starts after the first has
    // ended, such as a load that follows a replay.
    QCoreApplication::processEvents();
    wait_idle(section);
    const int posts = int(requests("POST", "/materials").size());
    const int gets = int(requests("GET", "/materials").size());
    // One queued creation means exactly one POST. A GET is expected for "replay" as well as for
    // "load", as a run that sent something reloads the lists.
    QCOMPARE(posts, expect == QLatin1String("replay") ? 1 : 0);
    QCOMPARE(gets > 0, expect != QLatin1String("none"));
    if (expect == QLatin1String("replay"))
        QCOMPARE(cache().pending_count(), 0);
}

// The session ends while the section is on screen, without a signal to it. The next health report
// makes the section look at the session again: it turns to the guest box and loads no materials.
void TestContentTab::signed_out_meanwhile_turns_to_the_guest_state()
{
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    QVERIFY(section->frame().lists->isVisible());
    logged_in_ = false;
    server_->clear_requests();
    go_online();
    wait_idle(section);
    QVERIFY(section->frame().guest_box->isVisible());
    QVERIFY(!section->frame().lists->isVisible());
    QVERIFY(!section->frame().staff_row->isVisible());
    QVERIFY(requests("GET", "/materials").isEmpty());
}

// The rows differ in what the server answers and what the device holds. The expected lists are
// whole, in the order of shown_texts(), so an extra or missing line fails as well as a wrong one.
void TestContentTab::list_states_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("materials_time_out");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QStringList>("materials"); // the glyph, the texts and buttons of the list
    QTest::addColumn<QStringList>("schedule");
    QTest::addColumn<QString>("status");
    const QString empty = QStringLiteral("○");
    const QString nothing = QStringLiteral("Материалов пока нет");
    const QString no_lessons = QStringLiteral("Ближайших занятий нет");
    const QString later = QStringLiteral("Данные появятся после подключения к серверу");
    const QStringList lessons_empty{empty, no_lessons,
                                    QStringLiteral("Как только появится запись — она отобразится здесь")};
    // Glyph, reason, hint and button of a list that could not be loaded. It appears only where
    // nothing is cached; with a snapshot the cards are shown in its place.
    const QStringList failed{QStringLiteral("!"), QStringLiteral("Сервер недоступен, проверьте соединение"),
                             QStringLiteral("Проверьте соединение и обновите список"), QStringLiteral("Повторить")};
    const QStringList cached_card{QStringLiteral("Знаки"), QStringLiteral("Кратко о главном"), QStringLiteral("Текст"),
                                  QStringLiteral("Обновлено: 01.03.2026 12:00")};
    // clang-format off
    QTest::newRow("out of reach, nothing cached") << false << false << false << QStringList{empty, nothing, later} << QStringList{empty, no_lessons, later} << "Нет связи — показаны сохранённые данные";
    QTest::newRow("both empty") << true << false << false << QStringList{empty, nothing, QStringLiteral("Инструктор ещё не опубликовал материалы")} << lessons_empty << "";
    // The two lists fail apart: with the materials timed out the schedule still shows its ordinary
    // empty state, and the status line stays empty.
    QTest::newRow("materials time out, nothing cached") << true << true << false << failed << lessons_empty << "";
    QTest::newRow("materials time out, cached") << true << true << true << cached_card << lessons_empty << "";
    // clang-format on
}

void TestContentTab::list_states()
{
    QFETCH(bool, online);
    QFETCH(bool, materials_time_out);
    QFETCH(bool, cached);
    QFETCH(QStringList, materials);
    QFETCH(QStringList, schedule);
    QFETCH(QString, status);
    // The snapshot is written under the signed-in account, before the section is made, so it is
    // there when the section first draws its lists.
    if (cached) {
        cache().bind_owner(SELF);
        cache().save_snapshot("instructor", ContentRecords::KIND_MATERIALS,
                              QJsonArray{material("m-1", "instructor", "Знаки")});
    }
    if (materials_time_out) {
        // The request is accepted and no answer comes, so only the client's time limit can end it.
        FakeReply never = FakeReply::json(200, QJsonObject{});
        never.never = true;
        server_->route("GET", "/materials", never);
    }
    if (online)
        go_online();
    ContentTabBase *section = make_tab();
    section->show();
    if (materials_time_out) {
        // The request has to be on its way before the clock moves. Advancing the clock by the
        // client's whole limit then brings the time-out without waiting for it in real time.
        QTRY_COMPARE(requests("GET", "/materials").size(), 1);
        clock_->advance(qint64(api_->request_timeout_ms()));
    }
    wait_idle(section);
    // The teacher's card has its edit row besides.
    QStringList shown_materials = shown_texts(section->frame().materials);
    // The default account is a teacher, whose cards carry these two buttons. They are taken out so
    // that the expected lists hold just the content.
    shown_materials.removeAll(QStringLiteral("Изменить"));
    shown_materials.removeAll(QStringLiteral("Удалить"));
    QCOMPARE(shown_materials, materials);
    QCOMPARE(shown_texts(section->frame().schedule_list), schedule);
    QCOMPARE(section->status_text(), status);
    // Picks the row that shows the failure. With the silent route taken away the school answers
    // again, so one press must give one GET and remove the retry button.
    if (materials.contains(QStringLiteral("Повторить"))) {
        // "Повторить" asks again, as the refresh button does.
        server_->unroute("GET", "/materials");
        server_->clear_requests();
        press(section->frame().materials, "ListRetryButton");
        wait_idle(section);
        QCOMPARE(requests("GET", "/materials").size(), 1);
        QVERIFY(!section->findChild<QPushButton *>(QStringLiteral("ListRetryButton")));
    }
}

// --- forms ---------------------------------------------------------------------------------

void TestContentTab::form_rules_data()
{
    QTest::addColumn<bool>("lesson");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("material title of spaces") << false << "title" << "   " << "Введите название материала";
    QTest::newRow("material link scheme") << false << "url" << "www.pdd.ru" << "Ссылка должна начинаться с http:// или https://";
    QTest::newRow("lesson start date") << true << "start_date" << "29.02.2025" << "Дата начала в формате дд.мм.гггг";
    // The empty text marks the case that is built in the test: the end is copied from the start
    // the form offers, so no fixed time has to be written here.
    QTest::newRow("lesson end equals start") << true << "end_time" << "" << "Время окончания должно быть позже начала";
    // clang-format on
}

void TestContentTab::form_rules()
{
    QFETCH(bool, lesson);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, message);
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    server_->clear_requests();
    press(section, lesson ? "AddLessonButton" : "AddMaterialButton");
    QVERIFY(section->modal_state().value("open").toBool());
    // A valid title first, so that in the other rows the field under test is the one refused. The
    // title row writes its spaces over it.
    fill(section, "title", QStringLiteral("Площадка"));
    if (lesson && text.isEmpty()) {
        // Copies the start date and time into the end fields. Equal moments must be refused, as
        // the end has to be later than the start and not merely no earlier.
        auto *start = qobject_cast<KitLineEdit *>(section->modal_field("start_time"));
        fill(section, "end_date", qobject_cast<KitLineEdit *>(section->modal_field("start_date"))->text());
        fill(section, "end_time", start->text());
    } else {
        fill(section, key, text);
    }
    // Submitting is awaited, so the state read next is the final one: not busy, the message set,
    // the field marked and holding the keys.
    QCoro::waitFor(section->submit_modal());
    const QVariantMap state = section->modal_state();
    QCOMPARE(state.value("error").toString(), message);
    QVERIFY(!state.value("busy").toBool());
    QVERIFY(UIKit::is_invalid(section->modal_field(key)));
    QCOMPARE(QApplication::focusWidget(), section->modal_field(key));
    // The form checks its fields before it sends anything, so a refused form leaves no request
    // behind.
    QVERIFY(server_->requests().isEmpty());
    // A fixed field loses its mark at the next try.
    fill(section, "title", QString());
    // With the title emptied, the next try has to refuse the title, so the mark must leave the
    // field of this row. The title row is skipped, as its own field is still wrong.
    if (key != QLatin1String("title")) {
        QCoro::waitFor(section->submit_modal());
        QVERIFY(!UIKit::is_invalid(section->modal_field(key)));
    }
}

// What becomes of a form depends on the kind of failure. A 500 may pass, so the change is queued
// and the form closes; a 422 or a 401 will not be cured by waiting, so the form stays open and
// nothing is queued.
void TestContentTab::online_save_outcomes_data()
{
    QTest::addColumn<int>("status"); // 0: the school's own answer
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error_line"); // empty: the form closed
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("queued");
    // clang-format off
    QTest::newRow("saved") << 0 << "" << "" << "" << "Материал сохранён" << 0;
    QTest::newRow("server down") << 500 << "SERVER_ERROR" << "упало" << "" << KEPT << 1;
    // The server's own words are shown for a refused value, while the signed-out row replaces them
    // with a request to sign in again.
    QTest::newRow("validation") << 422 << "VALIDATION_ERROR" << "Название занято" << "Название занято" << "" << 0;
    QTest::newRow("signed out") << 401 << "UNAUTHORIZED" << "нет" << "Сессия истекла — войдите снова" << "" << 0;
    // clang-format on
}

void TestContentTab::online_save_outcomes()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, error_line);
    QFETCH(QString, toast);
    QFETCH(int, queued);
    if (status)
        server_->route("POST", "/materials", FakeReply::error(status, code, message));
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    toasts_.shown.clear();
    section->open_material_form();
    fill(section, "title", QStringLiteral("Знаки приоритета"));
    fill(section, "url", QStringLiteral("https://pdd.example/signs"));
    QCoro::waitFor(section->submit_modal());
    wait_idle(section);
    const QList<RecordedRequest> posts = requests("POST", "/materials");
    // One POST in each row, whether it was accepted, queued or refused: the form does not send the
    // change a second time by itself.
    QCOMPARE(posts.size(), 1);
    // The form has no field for the section; the key comes from the section the form was opened
    // in.
    QCOMPARE(posts.first().json().value("tab").toString(), QStringLiteral("instructor"));
    // An open form and an error line go together: a row with no expected error expects the form to
    // be closed.
    QCOMPARE(section->modal_state().value("open").toBool(), !error_line.isEmpty());
    QCOMPARE(section->modal_state().value("error").toString(), error_line);
    QCOMPARE(toasts_.texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    QCOMPARE(cache().pending_count(), queued);
    if (status == 0) {
        QCOMPARE(section->materials().size(), 1);
        // After a successful save the list shows a record that is not marked as waiting to be
        // sent.
        QVERIFY(!section->materials().first().toObject().value("pending").toBool());
    }
    if (queued) {
        QCOMPARE(section->status_text(), KEPT);
        QVERIFY(chips(section, QStringLiteral("PendingChip")) > 0);
    }
}

void TestContentTab::busy_form_ignores_a_second_press()
{
    // The late answer leaves time to press, submit and try to escape while the first request is
    // still on its way.
    server_->route("POST", "/schedule", FakeReply::json(201, QJsonObject{}).after_ms(200));
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    section->open_lesson_form();
    fill(section, "title", QStringLiteral("Автодром"));
    auto *save = section->findChild<QPushButton *>(QStringLiteral("ContentModalSave"));
    auto *cancel = section->findChild<QPushButton *>(QStringLiteral("ContentModalCancel"));
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(section->modal_state().value("busy").toBool());
    QVERIFY(!save->isEnabled() && !cancel->isEnabled());
    // Calls the submit directly, past the disabled button, so it is the form's busy state that has
    // to stop a second request.
    section->submit_modal();
    QTest::keyClick(section->modal(), Qt::Key_Escape); // no way out while the change is on its way
    QVERIFY(section->modal_state().value("open").toBool());
    // The form closes by itself once the answer is in. The count after it, one POST, covers the
    // click and the direct call together.
    QTRY_VERIFY(!section->modal_state().value("open").toBool());
    QCOMPARE(requests("POST", "/schedule").size(), 1);
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Занятие сохранено"));
}

void TestContentTab::back_keys_leave_the_form_data()
{
    QTest::addColumn<QString>("field"); // empty: the delete confirmation's focused button
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape in the title") << "title" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Alt+Left in the title") << "title" << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("Alt+Left in the text") << "body" << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("Alt+Left on the delete's buttons") << "" << int(Qt::Key_Left) << int(Qt::AltModifier);
}

// Escape and Alt+Left have to leave a form wherever the focus is, including text fields, which
// have uses of their own for the arrow keys. Leaving saves nothing, so the queue stays empty.
void TestContentTab::back_keys_leave_the_form()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    school_->model().materials.append(material("m-1", "instructor", "Знаки"));
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    if (field.isEmpty()) {
        // Opens the delete confirmation, which uses the same modal as the forms. The focus is left
        // where the confirmation puts it.
        tap(section->frame().material_rows, 0, ContentCardList::Action::Delete);
    } else {
        section->open_material_form();
        section->modal_field(field)->setFocus();
    }
    QVERIFY(section->modal_state().value("open").toBool());
    // The key goes to the widget that really has the focus, as it would from a keyboard. The check
    // makes sure this is a control inside the modal and not one behind it.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && section->modal()->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!section->modal_state().value("open").toBool());
    QCOMPARE(cache().pending_count(), 0);

    // Outside the form the key goes on to the shell around the section.
    struct Seen : QObject {
        int backs = 0;
        // Counts back keys that arrive at the screen, the section's parent. Returning false lets
        // the event go on, so the filter watches and changes nothing.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && UIKit::is_back_key(static_cast<QKeyEvent *>(event)))
                ++backs;
            return false;
        }
    } seen;
    window_->screen->installEventFilter(&seen);
    section->frame().refresh->setFocus();
    // Qt passes a key press that a widget ignores on to its parent. Reaching the screen once means
    // that neither the button nor the section kept it.
    QTest::keyClick(section->frame().refresh, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(seen.backs, 1);
    window_->screen->removeEventFilter(&seen);
}

void TestContentTab::status_comes_into_view_but_reloads_keep_the_place()
{
    // Twelve cards make the content taller than the view. The check on the scroll bar's maximum
    // below confirms it, since without a range the position could not move and the test would show
    // nothing.
    for (int i = 0; i < 12; ++i)
        school_->model().materials.append(
            material(QStringLiteral("m-%1").arg(i), "instructor", QStringLiteral("Материал %1").arg(i)));
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    window_->settle();
    QScrollBar *bar = section->frame().scroll->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(0);
    // A health report reloads the lists under the reader.
    go_online();
    wait_idle(section);
    window_->settle();
    // The reader was at the top before the reload and must still be there after it.
    QCOMPARE(bar->value(), 0);

    // A change kept on the device says so where the reader can see it.
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    go_online();
    wait_idle(section);
    // Edits the first material while the client is offline, so the change goes to the queue and
    // the status line has to report it.
    section->open_material_form(section->materials().first().toObject());
    fill(section, "summary", QStringLiteral("Новое описание"));
    QCoro::waitFor(section->submit_modal());
    QCOMPARE(section->status_text(), KEPT);
    window_->settle();
    QLabel *status = section->frame().status;
    QWidget *viewport = section->frame().scroll->viewport();
    // The label's rectangle is moved into the viewport's coordinates, so that containment means it
    // is wholly in sight, not just somewhere in the scrolled content.
    const QRect shown(status->mapTo(viewport, QPoint(0, 0)), status->size());
    QVERIFY2(viewport->rect().contains(shown),
             qPrintable(QStringLiteral("%1,%2 in %3").arg(shown.top()).arg(shown.bottom()).arg(viewport->height())));
}

// The full path of a change made offline: form, queue, card marked as waiting, one POST when the
// server is back, then the server's record in place of the local one.
void TestContentTab::offline_create_is_sent_once_when_the_server_is_back()
{
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    QVERIFY(section->frame().offline->isVisible());
    QCOMPARE(section->status_text(), QStringLiteral("Нет связи — показаны сохранённые данные"));
    press(section, "AddMaterialButton");
    fill(section, "title", QStringLiteral("  Перекрёстки "));
    fill(section, "body", QStringLiteral("Правило правой руки"));
    press(section->modal(), "ContentModalSave");
    // A click does not wait for the save as submit_modal() under waitFor does, so the test polls
    // until the form has closed.
    QTRY_VERIFY(!section->modal_state().value("open").toBool());
    QVERIFY(server_->requests().isEmpty());
    QCOMPARE(section->materials().size(), 1);
    // Until the server gives an id the item has a local one with a known prefix, and the test uses
    // that prefix to tell the two apart.
    const QString local_id = section->materials().first().toObject().value("id").toString();
    QVERIFY(local_id.startsWith(ContentCache::LOCAL_ID_PREFIX));
    QVERIFY(chips(section, QStringLiteral("PendingChip")) > 0);
    QCOMPARE(toasts_.texts(), QStringList{KEPT});

    toasts_.shown.clear();
    go_online();
    wait_idle(section);
    const QList<RecordedRequest> posts = requests("POST", "/materials");
    QCOMPARE(posts.size(), 1);
    // The whole body is compared: the title has lost its outer spaces, the empty summary is sent
    // as an empty string, the empty link is left out, and no local id goes along.
    QCOMPARE(posts.first().json(),
             (QJsonObject{
                 {"title", "Перекрёстки"}, {"summary", ""}, {"body", "Правило правой руки"}, {"tab", "instructor"}}));
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Изменения отправлены: 1")});
    QCOMPARE(section->materials().size(), 1);
    const QJsonObject shown = section->materials().first().toObject();
    QVERIFY(!shown.value("id").toString().startsWith(ContentCache::LOCAL_ID_PREFIX));
    QVERIFY(!shown.value("pending").toBool());
    QCOMPARE(cache().pending_count(), 0);
    // The sync time is set because this run emptied the queue. Runs that leave something behind
    // keep it at 0, as replay_stops_at_a_failure_that_may_pass checks.
    QVERIFY(cache().last_sync_at() > 0);
    // The next report reloads and sends nothing again.
    go_online();
    wait_idle(section);
    // The record has not been cleared since the start, so the total of 1 shows that the second
    // health report sent nothing.
    QCOMPARE(requests("POST", "/materials").size(), 1);
}

void TestContentTab::change_the_queue_cannot_take_stays_in_its_form_data()
{
    QTest::addColumn<QString>("queue"); // what stands in the queue file's place
    QTest::addColumn<bool>("online"); // the server answers 500, which would queue the change
    QTest::newRow("writes fail, offline") << "limit" << false;
    QTest::newRow("writes fail, server error") << "limit" << true;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("a 50 MB file") << "huge" << false;
}

// When the queue file cannot be written, the only copy of the change is in the form. The form must
// therefore stay open with its text, and neither the toast nor the status may claim that the
// change was kept.
void TestContentTab::change_the_queue_cannot_take_stays_in_its_form()
{
    QFETCH(QString, queue);
    QFETCH(bool, online);
    const QString path = dir_->path(ContentQueueFile::FILE_NAME);
    if (queue == QLatin1String("folder")) {
        // A folder under the file's name can be neither read nor written as a file.
        QVERIFY(QDir().mkpath(path));
    } else if (queue == QLatin1String("huge")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the file's length to 52 428 800 bytes without writing content of its own.
        QVERIFY(file.resize(50 * 1024 * 1024));
    }
    if (online) {
        // Online, a 500 would normally send the change to the queue, so this row comes to the same
        // failing write by the other path.
        server_->route("POST", "/materials", FakeReply::error(500, "SERVER_ERROR", "упало"));
        go_online();
    }
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    toasts_.shown.clear();
    section->open_material_form();
    fill(section, "title", QStringLiteral("Перекрёстки"));
    fill(section, "body", QStringLiteral("Правило правой руки"));
    {
        // The limit lasts as long as this object, to the end of the inner block. The checks after
        // it, and the second try, run with writing possible again.
        std::optional<FileSizeLimit> limit;
        if (queue == QLatin1String("limit"))
            limit.emplace(16);
        QCoro::waitFor(section->submit_modal());
    }
    // The form stays with what was typed and says the change was not saved.
    const QVariantMap state = section->modal_state();
    QVERIFY(state.value("open").toBool());
    QVERIFY(!state.value("busy").toBool());
    QVERIFY2(state.value("error").toString().startsWith(QStringLiteral("Не сохранено")),
             qPrintable(state.value("error").toString()));
    // Both fields still hold what was typed, and the save button below is enabled, so the user can
    // simply try again.
    QCOMPARE(qobject_cast<KitLineEdit *>(section->modal_field("title"))->text(), QStringLiteral("Перекрёстки"));
    QCOMPARE(qobject_cast<KitTextArea *>(section->modal_field("body"))->toPlainText(),
             QStringLiteral("Правило правой руки"));
    QVERIFY(section->findChild<QPushButton *>(QStringLiteral("ContentModalSave"))->isEnabled());
    QVERIFY(!toasts_.texts().contains(KEPT));
    QVERIFY(section->status_text() != KEPT);
    // The change must not show up in the list either: a card for a change that was not stored
    // would promise something the device does not have.
    QVERIFY(section->materials().isEmpty());
    QCOMPARE(cache().pending_count(), 0);

    // Once the file can be written again, the same form keeps the change.
    if (queue == QLatin1String("limit")) {
        // The server still answers 500 in the online row and is still out of reach in the other,
        // so in both the change ends up in the queue, this time successfully.
        QCoro::waitFor(section->submit_modal());
        QVERIFY(!section->modal_state().value("open").toBool());
        QCOMPARE(cache().pending_count(), 1);
        QCOMPARE(section->status_text(), KEPT);
    }
}

void TestContentTab::offline_delete_of_the_only_material_empties_the_lists_data()
{
    QTest::addColumn<bool>("made_offline");
    QTest::addColumn<int>("queued");
    // The server has this material, so its deletion has to wait in the queue until it can be sent.
    QTest::newRow("server's material") << false << 1;
    QTest::newRow("material made offline") << true << 0; // its creation leaves with it
}

// The section is offline throughout, so both starting states come from the stored files and the
// deletion must leave no trace on the network.
void TestContentTab::offline_delete_of_the_only_material_empties_the_lists()
{
    QFETCH(bool, made_offline);
    QFETCH(int, queued);
    cache().bind_owner(SELF);
    if (made_offline)
        cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", "Знаки"}});
    else
        cache().save_snapshot("instructor", ContentRecords::KIND_MATERIALS,
                              QJsonArray{material("m-1", "instructor", "Знаки")});
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    QCOMPARE(section->materials().size(), 1);
    tap(section->frame().material_rows, 0, ContentCardList::Action::Delete);
    QCOMPARE(section->modal_state().value("title").toString(), QStringLiteral("Удалить материал?"));
    // The confirmation's button has the same object name as the save button of the forms.
    press(section->modal(), "ContentModalSave");
    QTRY_VERIFY(!section->modal_state().value("open").toBool());
    QVERIFY(section->materials().isEmpty());
    QCOMPARE(cache().pending_count(), queued);
    QVERIFY(server_->requests().isEmpty());
    QCoreApplication::processEvents();
    // Taken after a turn of the loop, when the lists have been redrawn. Both empty texts must be
    // there: the one for the materials just emptied and the one for a schedule that had nothing.
    const QStringList texts = shown_texts(section);
    QVERIFY(texts.contains(QStringLiteral("Материалов пока нет")));
    QVERIFY(texts.contains(QStringLiteral("Ближайших занятий нет")));
}

void TestContentTab::edit_of_an_item_made_offline_folds_into_its_creation()
{
    cache().bind_owner(SELF);
    cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", "Черновик"}});
    // The server is reachable but refuses creations, so the replay started below leaves the item
    // in the queue with its local id.
    server_->route("POST", "/materials", FakeReply::error(503, "DOWN", "down"));
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    go_online();
    wait_idle(section);
    QCOMPARE(cache().pending_count(), 1); // the server is reachable but does not take it yet
    server_->unroute("POST", "/materials");
    server_->clear_requests();
    // The edit starts from the item as the list shows it, still with its local id. Sent as a
    // change of an existing record, it would name an id the server does not know.
    section->open_material_form(section->materials().first().toObject());
    fill(section, "title", QStringLiteral("Готово"));
    QCoro::waitFor(section->submit_modal());
    wait_idle(section);
    // The server never hears of the local id: the creation goes with the edited title.
    for (const RecordedRequest &request : server_->requests())
        QVERIFY2(!request.path().contains(ContentCache::LOCAL_ID_PREFIX), request.target.constData());
    const QList<RecordedRequest> posts = requests("POST", "/materials");
    // One POST carries the new title and the queue is empty after it, so the creation and the edit
    // went out as one change.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().json().value("title").toString(), QStringLiteral("Готово"));
    QCOMPARE(cache().pending_count(), 0);
}

// A link that was cleared must reach the server as an explicit empty value. If the queue left the
// key out, the server would see no change to the link and keep the old address.
void TestContentTab::cleared_link_reaches_the_server_through_the_queue()
{
    school_->model().materials.append(material("m-1", "instructor", "Знаки", "https://pdd.example/old"));
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    // The server is lost before the edit.
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    // The routed 503 makes this health check take the client offline, which the next line confirms
    // before the form is opened.
    go_online();
    QVERIFY(!api_->health_online());
    section->open_material_form(section->materials().first().toObject());
    fill(section, "url", QStringLiteral("   "));
    QCoro::waitFor(section->submit_modal());
    QCOMPARE(section->status_text(), KEPT);
    // The waiting edit is already applied to the card, so the Link button goes at once and not
    // after the sync.
    QCOMPARE(actions(section, ContentCardList::Action::Link), 0);
    server_->unroute("GET", "/health");
    server_->clear_requests();
    go_online();
    wait_idle(section);
    const QList<RecordedRequest> patches = requests("PATCH", "/materials/m-1");
    QCOMPARE(patches.size(), 1);
    // A missing key would read as undefined, which is not equal to an empty string, so this checks
    // that the url was sent and that it was empty.
    QCOMPARE(patches.first().json().value("url"), QJsonValue(QString()));
    QCOMPARE(school_->model().materials.first().toObject().value("url").toString(), QString());
}

// --- replay --------------------------------------------------------------------------------

void TestContentTab::replay_stops_at_a_failure_that_may_pass()
{
    cache().bind_owner(SELF);
    for (const char *title : {"Первый", "Второй", "Третий"})
        cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", title}});
    // The first creation is accepted and the second gets a 500. The third must not be tried at
    // all, so two requests are expected and two changes remain.
    server_->route_sequence("POST", "/materials",
                            {FakeReply::json(201, QJsonObject{}), FakeReply::error(500, "SERVER_ERROR", "упало")});
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    go_online();
    wait_idle(section);
    QCOMPARE(requests("POST", "/materials").size(), 2);
    // One change got through and the run was cut short, so both messages appear, the count before
    // the warning.
    QCOMPARE(toasts_.texts(), (QStringList{QStringLiteral("Изменения отправлены: 1"), STOPPED}));
    const QJsonArray left = cache().pending();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left.first().toObject().value("payload").toObject().value("title").toString(), QStringLiteral("Второй"));
    QCOMPARE(cache().last_sync_at(), 0);
    QVERIFY(!requests("GET", "/materials").isEmpty()); // the load after a run that sent one

    // The next run starts with the change that failed.
    server_->unroute("POST", "/materials");
    server_->clear_requests();
    toasts_.shown.clear();
    go_online();
    wait_idle(section);
    const QList<RecordedRequest> posts = requests("POST", "/materials");
    // The first title is gone from the queue, so the second run sends "Второй" and "Третий" and
    // not the accepted one again.
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.first().json().value("title").toString(), QStringLiteral("Второй"));
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Изменения отправлены: 2")});
}

// The answer breaks off after a status of success, and this counts as a failure that may pass:
// both changes stay, the second is not tried, and the lists are drawn from the cache.
void TestContentTab::replay_that_sends_nothing_redraws_from_the_cache()
{
    cache().bind_owner(SELF);
    for (const char *title : {"Первый", "Второй"})
        cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", title}});
    // The connection breaks in the middle of the answer.
    FakeReply broken = FakeReply::json(201, QJsonObject{{"blob", QString(100000, QLatin1Char('y'))}});
    // The long body above gives the connection something to break off in the middle of.
    broken.drop_mid_body = true;
    server_->route("POST", "/materials", broken);
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    server_->clear_requests();
    go_online();
    wait_idle(section);
    QCOMPARE(requests("POST", "/materials").size(), 1);
    QCOMPARE(cache().pending_count(), 2);
    QCOMPARE(toasts_.texts(), QStringList{STOPPED});
    QVERIFY(requests("GET", "/materials").isEmpty()); // drawn again from the cache, not loaded
    // Both items are still shown, each with its waiting chip, though nothing was loaded.
    QCOMPARE(section->materials().size(), 2);
    QCOMPARE(chips(section, QStringLiteral("PendingChip")), 2);
}

void TestContentTab::replay_drops_a_refused_edit_with_its_text_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden: dropped without a word") << false;
}

// The edit names a lesson the school does not have, so the server refuses it for good. Repeating
// it could not help, so the change is dropped and the queue can go on; the toast gives the title,
// as the text is lost with it.
void TestContentTab::replay_drops_a_refused_edit_with_its_text()
{
    QFETCH(bool, shown);
    cache().bind_owner(SELF);
    // Put into the cache directly, since no card exists from which the form could be opened for
    // "l-gone".
    cache().apply_edit("instructor", ContentRecords::KIND_SCHEDULE, "l-gone", QJsonObject{{"title", "Площадка"}});
    ContentTabBase *section = make_tab();
    section->setVisible(shown);
    wait_idle(section);
    go_online();
    wait_idle(section);
    QCOMPARE(requests("PATCH", "/schedule/l-gone").size(), 1);
    QCOMPARE(toasts_.texts(),
             shown ? QStringList{QStringLiteral("Не удалось изменить занятие «Площадка»: Запись не найдена на сервере")}
                   : QStringList());
    QCOMPARE(cache().pending_count(), 0);
    // The lists are loaded again in both rows, hidden or shown, so that they show the server's
    // state and not the dropped edit.
    QVERIFY(!requests("GET", "/schedule").isEmpty());
}

// A run takes at most 40 changes. With 45 queued the first health report sends 40 and leaves 5,
// and the next sends those 5.
void TestContentTab::replay_takes_forty_changes_per_run()
{
    cache().bind_owner(SELF);
    for (int i = 0; i < 45; ++i)
        cache().apply_create("theory", ContentRecords::KIND_SCHEDULE,
                             QJsonObject{{"title", QStringLiteral("Урок %1").arg(i)},
                                         {"startsAt", "2026-03-11T10:00:00"},
                                         {"endsAt", "2026-03-11T11:00:00"}});
    ContentTabBase *section = make_tab(QStringLiteral("theory"));
    wait_idle(section);
    go_online(); // hidden: it replays all the same
    wait_idle(section);
    QCOMPARE(requests("POST", "/schedule").size(), 40);
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Изменения отправлены: 40")});
    QCOMPARE(cache().pending_count(), 5);
    // The queue is not empty yet, so the run does not count as a full sync, though none of its
    // changes failed.
    QCOMPARE(cache().last_sync_at(), 0);
    toasts_.shown.clear();
    go_online();
    wait_idle(section);
    // The record is not cleared between the runs: 40 and 5 make 45. The same number of lessons in
    // the school shows that none was lost or sent twice.
    QCOMPARE(requests("POST", "/schedule").size(), 45);
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Изменения отправлены: 5")});
    QVERIFY(cache().last_sync_at() > 0);
    QCOMPARE(school_->model().schedule_items.size(), 45);
}

// An accepted change has to be found again in the queue to be taken out. This must work for an id
// that is no plain string too, or the change would stay and be sent again.
void TestContentTab::replay_sends_once_a_change_the_file_gave_no_plain_id()
{
    // Written by hand or by another version: an id that is a number, one padded, none at all.
    QJsonArray queue;
    for (const QJsonValue &id : {QJsonValue(7), QJsonValue(" cop-9 "), QJsonValue()}) {
        QJsonObject change{{"kind", ContentRecords::OP_CREATE_MATERIAL},
                           {"tab", "instructor"},
                           {"payload", QJsonObject{{"title", QStringLiteral("Материал %1").arg(queue.size())}}}};
        // The null value stands for the entry with no id at all, so the key is not written for it.
        if (!id.isNull())
            change.insert("id", id);
        queue.append(change);
    }
    // Written straight to the file and not through the cache, so the odd ids reach the section as
    // they stand.
    QCOMPARE(queue_->write({SELF, 0, queue}), QFileDevice::NoError);
    ContentTabBase *section = make_tab();
    wait_idle(section);
    go_online();
    wait_idle(section);
    QCOMPARE(requests("POST", "/materials").size(), 3);
    QCOMPARE(cache().pending_count(), 0);
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Изменения отправлены: 3")});
}

// All sections share one queue and hear the same health reports, so each has to pick its own
// changes by the section key and leave the rest in place.
void TestContentTab::sections_replay_only_their_own_changes()
{
    // A material made in the theory section while out of reach.
    ContentTabBase *made_in = make_tab(QStringLiteral("theory"));
    made_in->show();
    wait_idle(made_in);
    made_in->open_material_form();
    fill(made_in, "title", QStringLiteral("Теория"));
    QCoro::waitFor(made_in->submit_modal());
    QCOMPARE(cache().pending().first().toObject().value("tab").toString(), QStringLiteral("theory"));
    QCOMPARE(cache().snapshot("theory", ContentRecords::KIND_MATERIALS).size(), 1);
    // Without the theory section, the instructor section is the only one to hear the next report,
    // so a theory change that was sent would be its doing.
    delete made_in;
    cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", "Практика"}});
    ContentTabBase *instructor = make_tab();
    wait_idle(instructor);
    QCOMPARE(instructor->materials().size(), 1); // the theory material stays in its own bucket
    go_online();
    wait_idle(instructor);
    const QList<RecordedRequest> posts = requests("POST", "/materials");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().json().value("tab").toString(), QStringLiteral("instructor"));
    const QJsonArray left = cache().pending();
    // The theory change waits, untouched, for a section of its own kind.
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().toObject().value("tab").toString(), QStringLiteral("theory"));

    // The theory section, alongside, sends its own with its own key.
    ContentTabBase *theory = make_tab(QStringLiteral("theory"));
    wait_idle(theory);
    QCOMPARE(theory->materials().size(), 1);
    server_->clear_requests();
    go_online();
    wait_idle(theory);
    wait_idle(instructor);
    const QList<RecordedRequest> theory_posts = requests("POST", "/materials");
    // Both sections heard the report and both are waited for, yet there is one POST: the
    // instructor section has nothing left and does not take the theory change.
    QCOMPARE(theory_posts.size(), 1);
    QCOMPARE(theory_posts.first().json().value("tab").toString(), QStringLiteral("theory"));
    QCOMPARE(theory_posts.first().json().value("title").toString(), QStringLiteral("Теория"));
    QCOMPARE(cache().pending_count(), 0);
}

// --- freed while waiting -------------------------------------------------------------------

void TestContentTab::freed_while_loading()
{
    FakeReply never = FakeReply::json(200, QJsonObject{});
    never.never = true;
    server_->route("GET", "/materials", never);
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    QTRY_COMPARE(requests("GET", "/materials").size(), 1);
    QVERIFY(section->loading());
    delete section;
    QCoreApplication::processEvents();
    QVERIFY(!tab_);
}

// The server accepts the change after its section has been freed. The change must leave the queue
// all the same, or the next section would create the material a second time.
void TestContentTab::freed_while_replaying_keeps_the_accepted_change_out_of_the_queue()
{
    cache().bind_owner(SELF);
    cache().apply_create("instructor", ContentRecords::KIND_MATERIALS, QJsonObject{{"title", "Знаки"}});
    // The delay leaves time to delete the section between the arrival of the request and its
    // answer.
    server_->route("POST", "/materials", FakeReply::json(201, QJsonObject{}).after_ms(100));
    ContentTabBase *section = make_tab();
    wait_idle(section);
    go_online();
    QTRY_COMPARE(requests("POST", "/materials").size(), 1);
    QVERIFY(section->syncing());
    delete section;
    // The server's acceptance still takes the change out of the queue.
    QTRY_COMPARE(cache().pending_count(), 0);
    ContentTabBase *again = make_tab();
    wait_idle(again);
    go_online();
    wait_idle(again);
    // Still the one request from before: the second section found nothing to send.
    QCOMPARE(requests("POST", "/materials").size(), 1);
}

// --- links ---------------------------------------------------------------------------------

void TestContentTab::links_open_only_as_web_addresses()
{
    school_->model().materials.append(material("m-1", "instructor", "Сайт", "https://pdd.example/a?b=1"));
    school_->model().materials.append(material("m-2", "instructor", "Скрипт", "https:javascript:alert(1)"));
    sign_in(QStringLiteral("student"));
    go_online();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    // Both cards offer the button; the address is judged at the tap, where the user can be told. A
    // student gets no edit buttons beside it.
    QCOMPARE(actions(section, ContentCardList::Action::Link), 2);
    QCOMPARE(actions(section, ContentCardList::Action::Edit), 0);
    for (int row : {0, 1})
        tap(section->frame().material_rows, row, ContentCardList::Action::Link);
    // The good address is opened as it was written, with its query, and the other tap ends in a
    // single warning toast.
    QCOMPARE(system_->opened_urls, QStringList{QStringLiteral("https://pdd.example/a?b=1")});
    QCOMPARE(toasts_.shown.size(), 1);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Warning);
}

// The buttons are painted, so the list itself has to do what Qt does for real ones: hold the focus
// on one of them, draw the ring, step with Tab and press with the keys.
void TestContentTab::keys_reach_every_button_of_the_cards()
{
    school_->model().materials.append(material("m-1", "instructor", "Сайт", "https://pdd.example/a"));
    school_->model().materials.append(material("m-2", "instructor", "Знаки"));
    go_online();
    window_->window->show();
    ContentTabBase *section = make_tab();
    section->show();
    wait_idle(section);
    window_->settle();
    ContentCardList *rows = section->frame().material_rows;
    using A = ContentCardList::Action;
    // A tap presses the button and takes the keys there, without the ring, as on a kit button.
    tap(rows, 0, A::Link);
    QCOMPARE(system_->opened_urls, QStringList{QStringLiteral("https://pdd.example/a")});
    QCOMPARE(QApplication::focusWidget(), rows);
    QVERIFY(rows->focused_action() == std::make_pair(0, A::Link));
    QVERIFY(!rows->focus_ring_shown());
    // Puts the focus on the control just before the cards, so the first Tab below has to enter the
    // list from outside.
    section->frame().add_lesson->setFocus(Qt::TabFocusReason);

    // Tab goes through the buttons card by card, with the ring on the one it reached.
    const QList<std::pair<int, A>> order{{0, A::Link}, {0, A::Edit}, {0, A::Delete}, {1, A::Edit}, {1, A::Delete}};
    for (const auto &expected : order) {
        // The key goes to whatever has the focus: the add button at the first step, the list at
        // the others.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rows);
        QVERIFY(rows->focused_action() == expected);
        QVERIFY(rows->focus_ring_shown());
    }
    // Backtab goes back one, and Space presses it as a tap does.
    QTest::keyClick(rows, Qt::Key_Backtab);
    QVERIFY(rows->focused_action() == std::make_pair(1, A::Edit));
    QTest::keyClick(rows, Qt::Key_Space);
    QCOMPARE(section->modal_state().value("title").toString(), QStringLiteral("Изменить материал"));
    QCOMPARE(qobject_cast<KitLineEdit *>(section->modal_field("title"))->text(), QStringLiteral("Знаки"));
    section->close_modal();
    // Coming in with Tab starts at the first button, not at the one used last. Coming in with
    // Backtab, further down, starts at the last.
    rows->setFocus(Qt::TabFocusReason);
    QVERIFY(rows->focused_action() == std::make_pair(0, A::Link));
    // Two steps lead from Link through Edit to Delete on the first card, and Return then opens its
    // confirmation.
    QTest::keyClick(rows, Qt::Key_Tab);
    QTest::keyClick(rows, Qt::Key_Tab);
    QTest::keyClick(rows, Qt::Key_Return);
    QCOMPARE(section->modal_state().value("title").toString(), QStringLiteral("Удалить материал?"));
    section->close_modal();
    // Past the last button the keys move on out of the list.
    rows->setFocus(Qt::BacktabFocusReason);
    QVERIFY(rows->focused_action() == std::make_pair(1, A::Delete));
    QTest::keyClick(rows, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != rows);
}

// The client stays offline, so the 300 cards come from the snapshot alone and no request mixes
// into the layout work.
void TestContentTab::long_lists_lay_out_only_what_is_seen()
{
    constexpr int COUNT = 300;
    QJsonArray kept;
    for (int i = 0; i < COUNT; ++i)
        kept.append(material(QStringLiteral("m-%1").arg(i), "instructor", QStringLiteral("Материал %1").arg(i)));
    cache().bind_owner(SELF);
    cache().save_snapshot("instructor", ContentRecords::KIND_MATERIALS, kept);
    window_->window->show();
    ContentTabBase *section = make_tab();
    section->show();
    ContentCardList *rows = section->frame().material_rows;
    // The list knows its full length at once, before the cards are laid out.
    QCOMPARE(rows->count(), COUNT);
    // The first paint lays out the cards in sight and a screen's worth beyond, not the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Drawing the window into a picture forces the first paint. Fewer than 300 / 5 = 60 rows may
    // have been laid out by then.
    window_->window->grab();
    QVERIFY2(rows->laid_out_rows() < COUNT / 5, qPrintable(QString::number(rows->laid_out_rows())));
    // The rest are laid out a few at a time, and the list's height comes out exact.
    QTRY_COMPARE(rows->laid_out_rows(), COUNT);
    // The column takes its exact height through the layout once the pass has ended, which may
    // be a few turns later on a loaded machine.
    QTRY_COMPARE(rows->height(), rows->heightForWidth(rows->width()));
    window_->settle();
    const QRect last = rows->row_rect(COUNT - 1);
    // The last card fits inside the list's final height, so none is cut off at the end.
    QVERIFY(last.bottom() < rows->height());

    // The keys reach the last card, which comes into view.
    rows->setFocus(Qt::BacktabFocusReason);
    // Entering backwards lands on Delete of card 299, the last when counting from 0, and the view
    // has to scroll to it.
    QVERIFY(rows->focused_action() == std::make_pair(COUNT - 1, ContentCardList::Action::Delete));
    QWidget *viewport = section->frame().scroll->viewport();
    const QRect button = rows->action_rect(COUNT - 1, ContentCardList::Action::Delete);
    // In the viewport's coordinates, so the check is that the whole button is in sight and not
    // merely that it has the focus.
    const QRect seen(rows->mapTo(viewport, button.topLeft()), button.size());
    QVERIFY2(viewport->rect().contains(seen),
             qPrintable(QStringLiteral("%1 in %2").arg(seen.top()).arg(viewport->height())));
    QTest::keyClick(rows, Qt::Key_Return);
    QCOMPARE(section->modal_state().value("title").toString(), QStringLiteral("Удалить материал?"));
}

// --- pictures ------------------------------------------------------------------------------

void TestContentTab::pictures_data()
{
    PictureRows::add();
}

void TestContentTab::pictures()
{
    // Brings in the theme and the scale of the current row, which are used for each picture saved
    // below.
    PICTURE_ROW(theme, scale);
    UIKit::apply_theme(window_->window.get());
    window_->window->resize(400, 860);
    // The screen's geometry is set by hand after each resize, before a section is made, as
    // make_tab() takes the section's size from it.
    window_->screen->setGeometry(window_->window->rect());
    SchoolModel &school = school_->model();
    // One material for each section, and a lesson for the instructor only, so the theory pictures
    // also show an empty schedule.
    school.materials.append(material("m-1", "instructor", "Перекрёстки и приоритет", "https://pdd.example/a"));
    school.materials.append(material("m-2", "theory", "Дорожные знаки"));
    school.schedule_items.append(QJsonObject{{"id", "l-1"},
                                             {"tab", "instructor"},
                                             {"title", "Практика на автодроме"},
                                             {"startsAt", "2026-03-12T10:00:00"},
                                             {"endsAt", "2026-03-12T11:30:00"},
                                             {"place", "Автодром"},
                                             {"teacherName", "Сергей Волков"},
                                             {"status", "planned"}});
    // Shows the window and the section, waits for the requests, and settles the window both before
    // and after its clock moves on, so the picture does not catch it halfway through a change.
    const auto shoot = [&](ContentTabBase *section, const QString &name) {
        window_->window->show();
        section->show();
        wait_idle(section);
        window_->settle();
        window_->clock.advance(1000);
        window_->settle();
        QVERIFY(PictureRows::save(window_->window.get(), QStringLiteral("content_") + name, theme, scale));
    };
    for (const QString &tab : {QStringLiteral("instructor"), QStringLiteral("theory")}) {
        // Offline with nothing cached, then online with the lists.
        delete tab_;
        shoot(make_tab(tab), tab + QStringLiteral("_offline"));
        go_online();
        // The old section is deleted before the next is made, so that two do not lie over each
        // other in the picture. Deleting through the null pointer of the first round does nothing.
        delete tab_;
        shoot(make_tab(tab), tab + QStringLiteral("_online"));
        // Takes the client offline again, so the next round starts out of reach as the first did.
        // The route is removed afterwards so that later health checks succeed.
        server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
        go_online();
        server_->unroute("GET", "/health");
    }
    // The narrowest phone: the cards as the device kept them.
    window_->window->resize(360, 860);
    window_->screen->setGeometry(window_->window->rect());
    delete tab_;
    // The loop ended offline, so these cards come from what the online round stored.
    shoot(make_tab(), QStringLiteral("instructor_360"));
    window_->window->resize(400, 860);
    window_->screen->setGeometry(window_->window->rect());
    // A student with an assigned instructor: the chat button, no staff row.
    sign_in(QStringLiteral("student"), QJsonObject{{"teacherInstructorId", "i1"}});
    go_online();
    delete tab_;
    shoot(make_tab(), QStringLiteral("instructor_student"));
    // The section stays and the account changes under it. The context's functions give the new
    // role at the next call, so the lesson form can be opened.
    sign_in(QStringLiteral("teacher"));
    tab_->open_lesson_form();
    fill(tab_, "title", QStringLiteral("Теория: знаки"));
    // February has no 31st, so the form is refused and the picture shows the field with its mark
    // and its message.
    fill(tab_, "start_date", QStringLiteral("31.02.2026"));
    QCoro::waitFor(tab_->submit_modal());
    shoot(tab_, QStringLiteral("form_error"));
    // Theme and scale are put to fixed values at the end, so those of the last row do not carry
    // over.
    PictureRows::apply(QStringLiteral("dark"), 1.0);
}

// Starts the tests under a full application object, which widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestContentTab)
#include "tst_content_tab.moc"
