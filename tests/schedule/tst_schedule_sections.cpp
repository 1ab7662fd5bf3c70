// The slots and the journal sections around a real schedule panel over the real API client,
// against the school model of the fake server: the guest and unavailable cards, the header for
// each role, the chips, showing again, the pull, and offline work carried through to the server.
#include "panel_fixture.h"
#include "picture_rows.h"
#include "schedule/journal_tab.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_tab.h"
#include "schedule/schedule_tab_rules.h"
#include "school_slot_routes.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"

#include <QCoroTask>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {
// Owner of the slots that add_slot() makes, whoever is signed in. A test that needs a teacher with
// lessons signs in under this id.
constexpr const char *TEACHER = "i1";
constexpr const char *OTHER_STUDENT = "st2";
constexpr const char *SECOND_USER = "u-second";
// Chooses which of the two section classes make_section() builds, so one test body can cover both.
enum class Kind { Slots, Journal };
} // namespace

// Lets the enum be a column in the test tables.
Q_DECLARE_METATYPE(Kind)

class TestScheduleSections : public QObject, public PanelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void guest_gets_the_sign_in_card_data();
    void guest_gets_the_sign_in_card();
    void role_sets_the_header_and_the_mode_data();
    void role_sets_the_header_and_the_mode();
    void without_a_panel_the_unavailable_card_data();
    void without_a_panel_the_unavailable_card();
    void connection_chip_follows_the_health_data();
    void connection_chip_follows_the_health();
    void upcoming_chip_counts_lessons_data();
    void upcoming_chip_counts_lessons();
    void showing_again_reloads_the_same_panel_data();
    void showing_again_reloads_the_same_panel();
    void pull_syncs_and_finishes();
    void tab_container_shows_the_caption_data();
    void tab_container_shows_the_caption();
    void journal_download_saves_the_lessons();
    void student_books_offline_and_the_queue_drains();
    void teacher_opens_slots_data();
    void teacher_opens_slots();
    void next_user_owns_the_cache();
    void render_data();
    void render();

private:
    // Sets what the callbacks report and adds the user to the school. It does not touch the API
    // tokens; a test that changes accounts for real does that through holder_.
    void sign_in_as(const QString &role, const QString &id = SELF);
    void sign_out();
    ScheduleSection *make_section(Kind kind, bool with_panel = true);
    // Null before a section is made, after it is deleted, and while it shows a card in the panel's
    // place.
    SchedulePanel *panel() const { return section_ ? section_->panel() : nullptr; }
    void settle();
    QJsonObject add_slot(int day, const QString &time, const QString &status, const QString &student = QString());
    // Looks in the list on screen, where queued changes are already laid over the slots, unlike
    // model_slot(), which the tests use for the server's side.
    QJsonObject shown_slot(const QString &id) const;
    QString day(int offset) const { return clock_->local_now().date().addDays(offset).toString(Qt::ISODate); }
    // Counts by the start of the path, so "/slots" also takes in "/slots/<id>" and whatever lies
    // below it.
    int requests(const QByteArray &method, const QString &path_start) const;

    // The section is a child of another widget that may delete it first; the guarded pointer then
    // turns null, and a later delete does nothing.
    QPointer<ScheduleSection> section_;
    bool signed_in_ = false;
    // Counts calls of the panel factory, which is how the tests show that a section keeps its
    // panel instead of building another.
    int panels_made_ = 0;
};

void TestScheduleSections::init()
{
    // The clock starts at the real time, so slots are placed by day offsets; a fixed date in a
    // test would sooner or later lie in the past.
    QVERIFY(start_panels(QDateTime::currentDateTimeUtc()));
    panels_made_ = 0;
    school_->model().add_user(QJsonObject{{"id", TEACHER}, {"fullName", "Сергей Волков"}, {"role", "teacher"}});
    school_->model().add_user(QJsonObject{{"id", OTHER_STUDENT}, {"fullName", "Анна Орлова"}, {"role", "student"}});
    // The server counts as healthy until a test replaces this route.
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
}

void TestScheduleSections::cleanup()
{
    // The section goes before the fixture is stopped, as it and its panel hold pointers to the API
    // client and callbacks into this object. Deleting a null pointer is harmless when a test made
    // no section.
    delete section_;
    stop_panels();
}

void TestScheduleSections::sign_in_as(const QString &role, const QString &id)
{
    user_ = QJsonObject{{"id", id}, {"fullName", "Иван Петров"}, {"role", role}};
    // Ties the student to the teacher whose slots add_slot() creates.
    if (role == QLatin1String("student"))
        user_.insert("teacherInstructorId", TEACHER);
    role_ = role;
    signed_in_ = true;
    school_->model().add_user(user_);
}

// Changes only what the callbacks answer. A section already made notices at its next refresh or
// showing, which the journal tests make use of.
void TestScheduleSections::sign_out()
{
    user_ = {};
    role_.clear();
    signed_in_ = false;
}

// With with_panel false the factory stays unset. The section belongs to host_, while section_
// merely watches it.
ScheduleSection *TestScheduleSections::make_section(Kind kind, bool with_panel)
{
    ScheduleSectionContext context;
    context.api = api_.get();
    context.toasts = &toasts_;
    // Functions and not values, so signing out after the section is built is seen by it.
    context.logged_in = [this] { return signed_in_; };
    context.role = [this] { return role_; };
    if (with_panel) {
        context.make_panel = [this]() -> QWidget * {
            ++panels_made_;
            auto *made = new SchedulePanel(panel_context());
            // Sends downloads to the fixture's folder, so a saved journal does not land among the
            // user's own files.
            made->set_export_target(ExportTarget{&dir_->folder(), system_.get(), clock_.get()});
            return made;
        };
    }
    if (kind == Kind::Slots)
        section_ = new ScheduleTab(std::move(context), host_.get());
    else
        section_ = new JournalTab(std::move(context), host_.get());
    section_->setGeometry(host_->rect());
    // On a child of a hidden host this only marks it to be shown; the real showing comes with the
    // host. If the host is already visible from an earlier section, it happens here at once.
    section_->show();
    host_->show();
    return section_;
}

void TestScheduleSections::settle()
{
    // A section that shows a card has no panel to wait for, so callers that may be signed out
    // check panel() first.
    QVERIFY(panel());
    QTRY_VERIFY(!panel()->model()->is_loading() && !panel()->model()->is_syncing() &&
                !panel()->model()->is_action_busy());
}

QJsonObject TestScheduleSections::add_slot(int offset, const QString &time, const QString &status,
                                           const QString &student)
{
    // The teacher is fixed to TEACHER. An empty student leaves the slot without a booking, so the
    // status passed should match.
    return SchoolSlots::add_slot(school_->model(),
                                 SchoolSlots::make_slot(school_->model(), TEACHER,
                                                        clock_->local_now().date().addDays(offset), time, status,
                                                        student));
}

QJsonObject TestScheduleSections::shown_slot(const QString &id) const
{
    for (const QJsonValue &slot : panel()->model()->slots_shown()) {
        if (slot.toObject().value("id").toString() == id)
            return slot.toObject();
    }
    // An empty object means that the slot is not on screen, which the account test relies on.
    return {};
}

int TestScheduleSections::requests(const QByteArray &method, const QString &path_start) const
{
    int count = 0;
    for (const RecordedRequest &request : server_->requests())
        count += request.method == method && request.path().startsWith(path_start) ? 1 : 0;
    return count;
}

void TestScheduleSections::guest_gets_the_sign_in_card_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("hint");
    QTest::addRow("slots") << Kind::Slots << ScheduleTabRules::GUEST_HINT;
    QTest::addRow("journal") << Kind::Journal << JournalTabRules::GUEST_HINT;
}

void TestScheduleSections::guest_gets_the_sign_in_card()
{
    QFETCH(Kind, kind);
    QFETCH(QString, hint);
    sign_out();
    ScheduleSection *section = make_section(kind);
    QSignalSpy login(section, &ScheduleSection::open_login_requested);
    // Hidden and shown once more, because showing is what opens a panel: a guest must not get one
    // on the second showing either.
    section->hide();
    section->show();
    QVERIFY(!panel());
    QCOMPARE(panels_made_, 0);
    QVERIFY(!section->state_row()->isVisible());
    QCOMPARE(section->subtitle_label()->text(), hint);
    const QList<QLabel *> labels = section->content()->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == hint; }));
    auto *button = section->content()->findChild<QPushButton *>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Войти"));
    // A real click, so the button's connection to the section's signal is tested along with its
    // text.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(login.size(), 1);
    // A guest's section must leave the slots alone on the server, not just hide them.
    QCOMPARE(requests("GET", "/slots"), 0);

    if (auto *tab = qobject_cast<ScheduleTab *>(section)) {
        QVERIFY(!tab->plus_button()->isVisible());
        QVERIFY(tab->summary_text().isEmpty());
        // Called directly, since the button itself is hidden from a guest and could not be
        // clicked.
        tab->on_plus_pressed();
        QCOMPARE(toasts_.texts(), QStringList({ScheduleTabRules::GUEST_TITLE}));
    } else {
        auto *journal = qobject_cast<JournalTab *>(section);
        QVERIFY(!journal->journal_panel());
        QVERIFY(!journal->download_button()->isEnabled());
        // The button is disabled, so the download is started in code to show that it answers with
        // a warning and does not reach for a missing panel.
        QCoro::waitFor(journal->download_schedule());
        QCOMPARE(toasts_.texts(), QStringList({JournalTabRules::NO_DOWNLOAD_TEXT}));
        QCOMPARE(toasts_.shown.first().kind, ToastKind::Warning);
    }
}

void TestScheduleSections::role_sets_the_header_and_the_mode_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("plus");
    // clang-format off
    QTest::addRow("slots student") << Kind::Slots << "student" << ScheduleTabRules::STUDENT_SUBTITLE
                                   << PanelRules::MODE_STUDENT << false << false;
    QTest::addRow("slots teacher") << Kind::Slots << "teacher" << ScheduleTabRules::TEACHER_SUBTITLE
                                   << PanelRules::MODE_TEACHER << false << true;
    QTest::addRow("slots admin") << Kind::Slots << "admin" << ScheduleTabRules::TEACHER_SUBTITLE
                                 << PanelRules::MODE_ADMIN << true << false;
    // Both administrator roles end in the same mode: the panel is read-only and "+" is not
    // offered.
    QTest::addRow("slots superadmin") << Kind::Slots << "superadmin" << ScheduleTabRules::TEACHER_SUBTITLE
                                      << PanelRules::MODE_ADMIN << true << false;
    QTest::addRow("journal teacher") << Kind::Journal << "teacher" << JournalTabRules::SUBTITLE_TEACHER
                                     << PanelRules::MODE_TEACHER << false << false;
    // The journal opens in teacher mode for a student as well; only the subtitle tells the two
    // roles apart.
    QTest::addRow("journal student") << Kind::Journal << "student" << JournalTabRules::SUBTITLE_STUDENT
                                     << PanelRules::MODE_TEACHER << false << false;
    // clang-format on
}

void TestScheduleSections::role_sets_the_header_and_the_mode()
{
    QFETCH(Kind, kind);
    QFETCH(QString, role);
    QFETCH(QString, subtitle);
    QFETCH(QString, mode);
    QFETCH(bool, read_only);
    QFETCH(bool, plus);
    sign_in_as(role);
    ScheduleSection *section = make_section(kind);
    settle();
    QCOMPARE(section->subtitle_label()->text(), subtitle);
    QCOMPARE(panel()->mode(), mode);
    QCOMPARE(panel()->is_read_only(), read_only);
    QVERIFY(panel()->isVisible());
    QVERIFY(section->state_row()->isVisible());
    // An embedded panel offers no close button, as it is part of the section and not a window over
    // it.
    QVERIFY(!panel()->frame().close_button->isVisible());
    if (auto *tab = qobject_cast<ScheduleTab *>(section)) {
        QCOMPARE(panel()->objectName(), SchedulePanel::NODE_NAME);
        QVERIFY(panel()->is_embedded());
        QVERIFY(!panel()->is_collapsed_mode());
        QCOMPARE(tab->plus_button()->isVisible(), plus);
        QCOMPARE(tab->plus_button()->toolTip(), ScheduleTabRules::PLUS_TOOLTIP);
    } else {
        auto *journal = qobject_cast<JournalTab *>(section);
        QCOMPARE(panel()->objectName(), QStringLiteral("JournalPanel"));
        QVERIFY(panel()->is_journal_mode());
        QCOMPARE(journal->download_button()->text(), JournalTabRules::DOWNLOAD_TEXT);
        QVERIFY(journal->download_button()->isEnabled());
    }

    // The panel's own close only brings it back.
    const int loads = panel()->model()->load_count();
    panel()->close_panel();
    QVERIFY(panel()->isVisible());
    QVERIFY(panel()->model()->load_count() > loads);
    QCOMPARE(panels_made_, 1);
    settle();

    // A slots section without "+" matches neither branch, so for students and administrators the
    // test ends before this step.
    if (auto *tab = qobject_cast<ScheduleTab *>(section); tab && plus) {
        // "+" opens the open-slots dialog on today, no time chosen.
        QTest::mouseClick(tab->plus_button(), Qt::LeftButton);
        const QVariantMap state = panel()->modal_state();
        QVERIFY(state.value("open").toBool());
        QCOMPARE(state.value("title").toString(), QStringLiteral("Открыть слоты"));
        QCOMPARE(state.value("date").toString(), day(0));
        QCOMPARE(state.value("times").toStringList().size(), 9);
    } else if (auto *journal = qobject_cast<JournalTab *>(section)) {
        // Signed out, a refresh puts the guest card in the panel's place.
        sign_out();
        journal->refresh();
        QVERIFY(!journal->journal_panel());
        // isVisibleTo() asks whether the row would show if the section did, so the answer does not
        // depend on the state of the windows above.
        QVERIFY(!section->state_row()->isVisibleTo(section));
        QCOMPARE(section->subtitle_label()->text(), JournalTabRules::GUEST_HINT);
        QVERIFY(section->findChild<QWidget *>(QStringLiteral("JournalGuestCard")));
    }
}

void TestScheduleSections::without_a_panel_the_unavailable_card_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("foreign"); // the layout yields some other widget
    QTest::addColumn<QString>("title");
    QTest::addRow("slots, no layout") << Kind::Slots << false << ScheduleTabRules::UNAVAILABLE_TITLE;
    // A factory that returns something other than a schedule panel must lead to the same card as
    // no factory at all.
    QTest::addRow("slots, other widget") << Kind::Slots << true << ScheduleTabRules::UNAVAILABLE_TITLE;
    QTest::addRow("journal, no layout") << Kind::Journal << false << JournalTabRules::UNAVAILABLE_TITLE;
}

void TestScheduleSections::without_a_panel_the_unavailable_card()
{
    QFETCH(Kind, kind);
    QFETCH(bool, foreign);
    QFETCH(QString, title);
    sign_in_as(QStringLiteral("teacher"));
    // Built by hand because make_section() offers a real panel or none, while this test also needs
    // a factory with the wrong widget.
    ScheduleSectionContext context;
    context.api = api_.get();
    context.toasts = &toasts_;
    context.logged_in = [] { return true; };
    context.role = [] { return QStringLiteral("teacher"); };
    // Guarded, so it turns null when the widget is deleted. The check below thereby proves that
    // the section frees a widget it cannot use.
    QPointer<QWidget> stray;
    if (foreign) {
        context.make_panel = [&stray]() -> QWidget * {
            stray = new QWidget;
            return stray;
        };
    }
    if (kind == Kind::Slots)
        section_ = new ScheduleTab(std::move(context), host_.get());
    else
        section_ = new JournalTab(std::move(context), host_.get());
    host_->show();
    QVERIFY(!section_->panel());
    QVERIFY(!stray);
    QVERIFY(!section_->state_row()->isVisible());
    // A function and not a stored result, as the labels have to be looked up again after "+" was
    // pressed.
    auto has_title = [&] {
        const QList<QLabel *> labels = section_->content()->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == title; });
    };
    QVERIFY(has_title());
    // The guest card has a sign-in button; here there is nothing the user could press to help.
    QVERIFY(!section_->content()->findChild<QPushButton *>());

    // "+" and the download find no panel either, and say so.
    if (auto *tab = qobject_cast<ScheduleTab *>(section_.data())) {
        tab->on_plus_pressed();
        // Carries out deletions put off with deleteLater(), so the second look at the title finds
        // the card that stays and not one about to vanish.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(has_title());
        QVERIFY(toasts_.shown.isEmpty());
    } else {
        auto *journal = qobject_cast<JournalTab *>(section_.data());
        QVERIFY(!journal->download_button()->isEnabled());
        QCoro::waitFor(journal->download_schedule());
        QCOMPARE(toasts_.texts(), QStringList({JournalTabRules::NO_DOWNLOAD_TEXT}));
    }
}

void TestScheduleSections::connection_chip_follows_the_health_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addRow("slots") << Kind::Slots;
    QTest::addRow("journal") << Kind::Journal;
}

void TestScheduleSections::connection_chip_follows_the_health()
{
    QFETCH(Kind, kind);
    sign_in_as(QStringLiteral("teacher"));
    // Set before the section exists, because opening the panel sends the first probe.
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    ScheduleSection *section = make_section(kind);
    // The panel's first probe is on its way.
    QVERIFY(!api_->health_checked());
    QVERIFY(section->net_chip()->isVisible());
    QCOMPARE(section->net_chip()->text(), ScheduleTabRules::PENDING_TEXT);
    QCOMPARE(section->net_chip()->color(), UIKit::MUTED);
    settle();
    QVERIFY(section->net_chip()->isVisible());
    QCOMPARE(section->net_chip()->text(), ScheduleTabRules::OFFLINE_TEXT);
    QCOMPARE(section->net_chip()->color(), UIKit::DANGER);
    set_online(true);
    QVERIFY(!section->net_chip()->isVisible());
    // Coming back online can start another load, which is left to finish before the fixture is
    // taken down.
    settle();
}

void TestScheduleSections::upcoming_chip_counts_lessons_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("students"); // of the future slots; empty: free
    QTest::addColumn<QString>("expected");
    // Tomorrow's slot is booked by "st2", the next by SELF and the third is free. The teacher
    // counts both bookings, the student just the own one.
    QTest::addRow("teacher, two booked") << "teacher" << QStringList({"st2", SELF, ""}) << "Ближайшие: 2";
    QTest::addRow("student, own and other") << "student" << QStringList({"st2", SELF, ""}) << "Ближайшие: 1";
    QTest::addRow("student, none") << "student" << QStringList({""}) << "Ближайшие: 0";
}

void TestScheduleSections::upcoming_chip_counts_lessons()
{
    QFETCH(QString, role);
    QFETCH(QStringList, students);
    QFETCH(QString, expected);
    // The slots belong to TEACHER, so the teacher rows must sign in under that id to see them.
    const QString self_id = role == QLatin1String("teacher") ? QString::fromLatin1(TEACHER) : QString(SELF);
    sign_in_as(role, self_id);
    // One slot a day, starting tomorrow, so no two share a time and none has begun, whatever the
    // hour of the run.
    int offset = 1;
    for (const QString &student : students)
        add_slot(offset++, QStringLiteral("09:30"), student.isEmpty() ? "free" : "booked", student);
    // A lesson that has already begun does not count.
    add_slot(-1, QStringLiteral("09:30"), "booked", SELF);
    auto *section = qobject_cast<ScheduleTab *>(make_section(Kind::Slots));
    settle();
    QCOMPARE(section->summary_text(), expected);
    QVERIFY(section->summary_chip()->isVisible());
    QCOMPARE(section->summary_chip()->toolTip(), ScheduleTabRules::SUMMARY_TOOLTIP);
}

void TestScheduleSections::showing_again_reloads_the_same_panel_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addRow("slots") << Kind::Slots;
    QTest::addRow("journal") << Kind::Journal;
}

void TestScheduleSections::showing_again_reloads_the_same_panel()
{
    QFETCH(Kind, kind);
    sign_in_as(QStringLiteral("teacher"), TEACHER);
    ScheduleSection *section = make_section(kind);
    settle();
    // Guarded, so the comparison at the end would also fail if the panel had been deleted and
    // another made in its place.
    QPointer<SchedulePanel> first = panel();
    // A day the user folded stays folded across the switch.
    const QString folded = day(2);
    if (kind == Kind::Slots) {
        QVERIFY(first->is_day_expanded(folded));
        first->collapse_day(folded);
    }
    // Two rounds, because a fault in keeping the panel may first show at the second return.
    for (int round = 0; round < 2; ++round) {
        const int loads = panel()->model()->load_count();
        section->hide();
        // Hiding must not load; the one extra load counted below comes from the showing.
        QCOMPARE(panel()->model()->load_count(), loads);
        // Cleared between hiding and showing, so that the single GET counted below belongs to this
        // round.
        server_->clear_requests();
        section->show();
        settle();
        QCOMPARE(panel()->model()->load_count(), loads + 1);
        QCOMPARE(requests("GET", "/slots"), 1);
        if (kind == Kind::Slots)
            QVERIFY(!panel()->is_day_expanded(folded));
    }
    QCOMPARE(panel(), first.data());
    QCOMPARE(panels_made_, 1);

    // The journal's refresh opens the panel again; signed out, it draws the guest card.
    if (auto *journal = qobject_cast<JournalTab *>(section)) {
        const int loads = panel()->model()->load_count();
        journal->refresh();
        settle();
        QCOMPARE(panel()->model()->load_count(), loads + 1);
        // The same refresh() that just reloaded the panel must now remove it, as the section asks
        // for the sign-in state again at each refresh.
        sign_out();
        journal->refresh();
        QVERIFY(!journal->journal_panel());
        QCOMPARE(section->subtitle_label()->text(), JournalTabRules::GUEST_HINT);
        QVERIFY(!section->state_row()->isVisible());
    }
}

void TestScheduleSections::pull_syncs_and_finishes()
{
    sign_in_as(QStringLiteral("student"));
    const QJsonObject slot = add_slot(1, QStringLiteral("12:30"), "free");
    make_section(Kind::Slots);
    settle();
    set_online(false);
    // Booked while offline, so the change goes to the queue. The record is taken from the screen,
    // as a tap on the slot would do.
    QCoro::waitFor(panel()->model()->book_slot(shown_slot(slot.value("id").toString())));
    QCOMPARE(cache().pending_count(), 1);

    // The server is back, and nothing has told the panel yet: the pull finds out and sends.
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    auto *area = panel()->findChild<QScrollArea *>();
    PullToRefresh *pull = UIKit::pull_refresh_of(area);
    QVERIFY(pull);
    pull->start_refresh();
    // The spinner must run straight after the pull starts, before any reply can have arrived.
    QVERIFY(pull->is_refreshing());
    QTRY_COMPARE(cache().pending_count(), 0);
    settle();
    // The spinner has a shortest running time, so the clock is moved on by that much; without it
    // the wait below could outlast a sync that is already done.
    clock_->advance(PullToRefresh::MIN_SPIN_MS);
    QTRY_VERIFY(!pull->is_refreshing());
    // Read from the school's own data, so an emptied queue cannot pass for a booking that the
    // server took.
    QCOMPARE(model_slot(slot.value("id").toString()).value("studentId").toString(), QString(SELF));

    // The journal is not pulled.
    delete section_;
    make_section(Kind::Journal);
    settle();
    // Only the slots section puts a pull on its scroll area; in the journal the lookup must find
    // none.
    QVERIFY(!UIKit::pull_refresh_of(panel()->findChild<QScrollArea *>()));
}

void TestScheduleSections::tab_container_shows_the_caption_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addRow("slots") << Kind::Slots << ScheduleTabRules::TAB_CAPTION;
    QTest::addRow("journal") << Kind::Journal << JournalTabRules::TAB_CAPTION;
}

void TestScheduleSections::tab_container_shows_the_caption()
{
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    sign_out();
    // Adding the section makes it a child of this local widget, which deletes it when the test
    // returns. section_ then turns null, and cleanup() has nothing left to delete.
    QTabWidget tabs(host_.get());
    // The tab starts with a path as its title, so the caption found later must have been set by
    // the section itself.
    tabs.addTab(make_section(kind), QStringLiteral("scenes/schedule"));
    tabs.show();
    QTRY_COMPARE(tabs.tabText(0), caption);
}

void TestScheduleSections::journal_download_saves_the_lessons()
{
    sign_in_as(QStringLiteral("teacher"), TEACHER);
    add_slot(1, QStringLiteral("09:30"), "booked", OTHER_STUDENT);
    auto *journal = qobject_cast<JournalTab *>(make_section(Kind::Journal));
    settle();
    QCoro::waitFor(journal->download_schedule());
    QCOMPARE(toasts_.shown.size(), 1);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Success);
    // Only the start of the message is fixed; if it does not match, the recorded toasts are
    // printed with the failure.
    QVERIFY2(toasts_.shown.first().text.startsWith(QStringLiteral("Сохранено: ")),
             qPrintable(toasts_.texts().join("|")));
}

void TestScheduleSections::student_books_offline_and_the_queue_drains()
{
    sign_in_as(QStringLiteral("student"));
    const QJsonObject slot = add_slot(1, QStringLiteral("09:30"), "free");
    const QString id = slot.value("id").toString();
    auto *section = qobject_cast<ScheduleTab *>(make_section(Kind::Slots));
    settle();
    QCOMPARE(section->summary_text(), QStringLiteral("Ближайшие: 0"));

    set_online(false);
    QCOMPARE(section->net_chip()->text(), ScheduleTabRules::OFFLINE_TEXT);
    QVERIFY(section->net_chip()->isVisible());
    // Forgets the loads made so far, so the check for no POST covers just the offline booking.
    server_->clear_requests();
    QCoro::waitFor(panel()->model()->book_slot(shown_slot(id)));
    QCOMPARE(requests("POST", "/slots"), 0);
    QCOMPARE(cache().pending_count(), 1);
    QVERIFY(shown_slot(id).value("pending").toBool());
    // The chip goes from 0 to 1 before the server knows of the booking, because it counts the list
    // with queued changes laid over it.
    QCOMPARE(section->summary_text(), QStringLiteral("Ближайшие: 1"));
    // The school still has the slot as free, so nothing was sent behind the user's back.
    QCOMPARE(model_slot(id).value("status").toString(), QStringLiteral("free"));

    // The health monitor's next probe finds the server: the panel sends the queue and reloads.
    set_online(true);
    QTRY_COMPARE(cache().pending_count(), 0);
    settle();
    // Once and no more: the queue must not send the same booking again when the reload follows the
    // replay.
    QCOMPARE(requests("POST", "/slots/" + id), 1);
    QCOMPARE(model_slot(id).value("status").toString(), QStringLiteral("booked"));
    QCOMPARE(model_slot(id).value("studentId").toString(), QString(SELF));
    const QJsonObject shown = shown_slot(id);
    QCOMPARE(shown.value("status").toString(), QStringLiteral("booked"));
    // The mark has to be gone from the record, not merely set to false, since the slot shown now
    // is the server's own.
    QVERIFY(!shown.contains("pending"));
    QVERIFY(!section->net_chip()->isVisible());
    QCOMPARE(section->summary_text(), QStringLiteral("Ближайшие: 1"));
}

void TestScheduleSections::teacher_opens_slots_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addRow("online") << false;
    QTest::addRow("offline, sent when back") << true;
}

void TestScheduleSections::teacher_opens_slots()
{
    QFETCH(bool, offline);
    sign_in_as(QStringLiteral("teacher"));
    // Added before the section is made, so the first load already reads the full record.
    user_.insert("teacherKind", "instructor");
    make_section(Kind::Slots);
    settle();
    if (offline)
        set_online(false);
    QCoro::waitFor(panel()->model()->open_slots(day(2), {QStringLiteral("09:30"), QStringLiteral("14:00")}));
    if (offline) {
        QVERIFY(cache().pending_count() > 0);
        // No test slot was added here, so the school's list stays empty until the queue is sent.
        QCOMPARE(school_->model().lesson_slots.size(), 0);
        set_online(true);
        QTRY_COMPARE(cache().pending_count(), 0);
    }
    settle();
    QStringList on_server;
    for (const QJsonValue &value : school_->model().lesson_slots) {
        const QJsonObject slot = value.toObject();
        if (slot.value("date").toString() == day(2) && slot.value("teacherId").toString() == QLatin1String(SELF))
            on_server << slot.value("time").toString();
    }
    // Sorted because the order of arrival is not part of the test; times written as HH:MM sort
    // correctly as text.
    on_server.sort();
    QCOMPARE(on_server, QStringList({"09:30", "14:00"}));
    QStringList shown;
    for (const QJsonValue &value : panel()->model()->slots_shown()) {
        const QJsonObject slot = value.toObject();
        // Entries still marked pending are left out. Otherwise the local copies of the new slots
        // could stand in for the server's and hide that the reload brought nothing.
        if (slot.value("date").toString() == day(2) && !slot.value("pending").toBool())
            shown << slot.value("time").toString();
    }
    shown.sort();
    QCOMPARE(shown, on_server);
}

void TestScheduleSections::next_user_owns_the_cache()
{
    sign_in_as(QStringLiteral("student"));
    const QJsonObject slot = add_slot(1, QStringLiteral("09:30"), "free");
    const QString id = slot.value("id").toString();
    make_section(Kind::Slots);
    settle();
    set_online(false);
    QCoro::waitFor(panel()->model()->book_slot(shown_slot(id)));
    QCOMPARE(cache().pending_count(), 1);
    // Fixes the starting point: one unsent booking, owned by the first user.
    QCOMPARE(cache().owner_id(), QString(SELF));

    // Signing out and in frees the sections; the shell makes them again for the next user.
    delete section_;
    sign_out();
    // Two sides must agree on the new account: the school has to accept the token as SECOND_USER,
    // and the client has to send it. sign_in_as() then changes what the callbacks report.
    school_->model().admit_token(QStringLiteral("access-2"), SECOND_USER);
    holder_->sign_in(QStringLiteral("access-2"), QStringLiteral("refresh-2"));
    sign_in_as(QStringLiteral("teacher"), SECOND_USER);
    // Cleared before the new section is made, so the count of zero below covers the second user's
    // whole session.
    server_->clear_requests();
    make_section(Kind::Journal);
    // Checked with no wait in between: the cache changes hands as the section opens, before a
    // reply could bring the old user's data back.
    QCOMPARE(cache().owner_id(), QString(SECOND_USER));
    QCOMPARE(cache().pending_count(), 0);
    // Going online is what would send a queue, so a booking left over from the first user would
    // reach the server here under the second user's name.
    set_online(true);
    settle();
    QCOMPARE(requests("POST", "/slots/" + id), 0);
    QCOMPARE(model_slot(id).value("status").toString(), QStringLiteral("free"));
    // The slot belongs to TEACHER, and the second user is a teacher with another id, so it must
    // not appear even though the school still has it.
    QVERIFY(shown_slot(id).isEmpty());
}

void TestScheduleSections::render_data()
{
    PictureRows::add();
}

// Writes pictures and compares nothing, so it is skipped when no output folder is set. The theme
// and scale of each row come from PictureRows.
void TestScheduleSections::render()
{
    QFETCH(QString, theme);
    QFETCH(double, scale);
    const QString folder = PictureRows::folder();
    if (folder.isEmpty())
        QSKIP("set ZORVEL_SHOTS_DIR to write the screenshots");
    PictureRows::apply(theme, scale);
    UIKit::apply_theme(host_.get());
    // One lesson of the student, one of another student and one free slot, so the teacher's and
    // the student's pictures differ.
    add_slot(1, QStringLiteral("09:30"), "booked", SELF);
    add_slot(2, QStringLiteral("12:30"), "booked", OTHER_STUDENT);
    add_slot(3, QStringLiteral("14:00"), "free");
    struct Shot {
        const char *name;
        Kind kind;
        QString role;
        // An empty role stands for a guest, and then the id is not used.
        QString id;
        bool offline;
    };
    const QList<Shot> shots = {
        {"slots_guest", Kind::Slots, QString(), QString(), false},
        {"slots_student", Kind::Slots, "student", SELF, true},
        {"slots_teacher", Kind::Slots, "teacher", TEACHER, false},
        {"journal_guest", Kind::Journal, QString(), QString(), false},
        {"journal_teacher", Kind::Journal, "teacher", TEACHER, true},
        {"journal_student", Kind::Journal, "student", SELF, false},
    };
    for (const Shot &shot : shots) {
        delete section_;
        // Finishes deletions still waiting from the last section, so no leftover widget of it
        // appears in the next picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (shot.role.isEmpty())
            sign_out();
        else
            sign_in_as(shot.role, shot.id);
        server_->route("GET", "/health",
                       shot.offline ? FakeReply::error(503, "DOWN", "down")
                                    : FakeReply::json(200, QJsonObject{{"status", "ok"}}));
        // The route alone changes nothing in the client; this check makes the connection state
        // known before the section is drawn.
        QCoro::waitFor(api_->check_health());
        make_section(shot.kind);
        // Guests have no panel, and settle() would fail on its first line.
        if (panel())
            settle();
        QCoreApplication::processEvents();
        clock_->advance(1000);
        // For the student's slots in the dark theme at scale 1 this gives
        // "slots_student_dark_1.png", so rows with another theme or scale do not overwrite each
        // other.
        const QString name = QStringLiteral("%1_%2_%3.png").arg(QLatin1String(shot.name), theme).arg(scale);
        QVERIFY(host_->grab().save(QDir(folder).filePath(name)));
    }
    // Puts the dark theme at scale 1.0 back after the last picture, so the row's look does not
    // carry over to what runs next.
    PictureRows::apply(QStringLiteral("dark"), 1.0);
}

QTEST_MAIN(TestScheduleSections)
#include "tst_schedule_sections.moc"
