// The users section and its manager on screen: chips by permission, the guest card, the
// manager's own close button and mode row hidden, the editor and the login data screen.
#include "api_fixture.h"
#include "picture_rows.h"
#include "qr/qr_show.h"
#include "recording_toasts.h"
#include "settings/ui_scale.h"
#include "staff/user_editor.h"
#include "staff/users_manage.h"
#include "staff/users_tab.h"
#include "ui/kit_widgets.h"
#include "ui/painted_cards.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Drives UsersTab and the UsersManage it embeds. The four flags are read by both through lambdas,
// so a test sets them first and then calls make_tab(); the manager's list, editor and credentials
// screen are reached through tab->manager().
class TestUsersSection : public QObject, private ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void chips_follow_permissions_data();
    void chips_follow_permissions();
    void guest_sees_the_sign_in_card();
    void manager_embedded_without_its_own_controls();
    void create_opens_the_login_data_screen();
    void row_actions_by_mouse_and_key_data();
    void row_actions_by_mouse_and_key();
    void pictures_data();
    void pictures();

private:
    // Returns a tab owned by host_, with the manager already made when the flags allow it.
    UsersTab *make_tab();
    template <typename W>
    W *find(const char *name) const
    {
        W *widget = host_->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    void click(const char *name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }

    // One set of flags feeds both the tab's context and the manager's, so the two cannot disagree
    // about the user's rights.
    bool signed_in_ = true, manage_ = true, teachers_ = true, admins_ = true;
    RecordingToasts toasts_;
    std::unique_ptr<QWidget> host_;
};

void TestUsersSection::init()
{
    QVERIFY(start_api(QStringLiteral("tok"), QStringLiteral("refresh"), true));
    // The test object outlives a single row, so flags that the permission and guest tests cleared
    // are set again here.
    signed_in_ = manage_ = teachers_ = admins_ = true;
    SchoolModel &school = school_->model();
    school.add_account({"self",
                        "self",
                        QJsonObject{{"id", SELF}, {"role", "admin"}, {"fullName", "Я"}},
                        QJsonObject{{"canManageUsers", true}, {"canCreateTeachers", true}, {"canCreateAdmins", true}},
                        {},
                        {}});
    // The long names put the cards' width to the test at 360 pixels. Only s2 is inactive, which
    // gives row 1 the unblock button while the others offer to block.
    for (int i = 1; i <= 6; ++i)
        school.add_user(QJsonObject{{"id", QStringLiteral("s%1").arg(i)},
                                    {"role", "student"},
                                    {"fullName", QStringLiteral("Ученица Анастасия Константиновна %1").arg(i)},
                                    {"login", QStringLiteral("st%1").arg(i)},
                                    {"groupId", "g1"},
                                    {"phone", "+7 900 000-00-0" + QString::number(i)},
                                    {"active", i != 2}});
    toasts_.shown.clear();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 800);
    host_->show();
}

void TestUsersSection::cleanup()
{
    // The host goes first and the deferred deletions are run at once, so no widget is left that
    // could use the api after stop_api().
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop_api();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

UsersTab *TestUsersSection::make_tab()
{
    StaffContext staff{
        ApiRoute(api_.get()),       [this] { return signed_in_; }, [] { return QStringLiteral("admin"); },
        [this] { return manage_; }, [this] { return teachers_; },  [this] { return admins_; }};
    auto credentials = [this](QWidget *parent) -> QWidget * {
        return new QrShowScreen({*clock_, *system_, toasts_}, parent);
    };
    UsersTabContext context{[this] { return signed_in_; },
                            [] { return QStringLiteral("admin"); },
                            [this] { return manage_; },
                            [this] { return teachers_; },
                            [this] { return admins_; },
                            [this, staff, credentials]() -> QWidget * {
                                // Made without a parent: the tab has to take it in, and find()
                                // reaches the manager's widgets through host_ only because it
                                // does. The lambda holds staff and credentials by value, as it may
                                // run after make_tab() has returned.
                                return new UsersManage({staff, toasts_, credentials});
                            }};
    auto *tab = new UsersTab(context, host_.get());
    tab->resize(host_->size());
    tab->show();
    return tab;
}

void TestUsersSection::chips_follow_permissions_data()
{
    QTest::addColumn<bool>("manage");
    QTest::addColumn<bool>("teachers");
    QTest::addColumn<bool>("admins");
    QTest::addColumn<QStringList>("chips");
    QTest::newRow("all") << true << true << true << QStringList{"students", "teachers", "admins"};
    // The first chip allowed is the starting mode, so this row opens on "admins" and not on the
    // usual students.
    QTest::newRow("only admins") << false << false << true << QStringList{"admins"};
    QTest::newRow("students and teachers") << true << true << false << QStringList{"students", "teachers"};
    // Without any chip the mode falls back to "students", and a signed-in user still gets a
    // manager.
    QTest::newRow("none") << false << false << false << QStringList{};
}

void TestUsersSection::chips_follow_permissions()
{
    QFETCH(bool, manage);
    QFETCH(bool, teachers);
    QFETCH(bool, admins);
    QFETCH(QStringList, chips);
    manage_ = manage;
    teachers_ = teachers;
    admins_ = admins;
    UsersTab *tab = make_tab();
    QCOMPARE(tab->chip_modes(), chips);
    QCOMPARE(tab->mode(), chips.isEmpty() ? QStringLiteral("students") : chips.first());
    // The tab knows its manager only as the QWidget its factory returned, so the test casts it
    // back to reach the model and the rows.
    auto *manager = qobject_cast<UsersManage *>(tab->manager());
    QVERIFY(manager);
    QTRY_VERIFY(!manager->model()->loading());
    if (chips.size() > 1) {
        // The number is taken after loading has ended, otherwise a late request of the first load
        // would look like one caused by the chip.
        const int before = server_->requests().size();
        click("UsersChip_" + chips.first().toLatin1()); // the current chip does nothing
        QTest::qWait(20);
        QCOMPARE(server_->requests().size(), before);
        click("UsersChip_" + chips.at(1).toLatin1());
        // With all rights the second chip is "teachers", so the click must bring the manager's own
        // model to that mode and not just repaint the chip.
        QTRY_COMPARE(manager->model()->mode(), chips.at(1));
    }
}

void TestUsersSection::guest_sees_the_sign_in_card()
{
    signed_in_ = manage_ = teachers_ = admins_ = false;
    UsersTab *tab = make_tab();
    QSignalSpy login(tab, &UsersTab::open_login_requested);
    // For a guest the factory is not used at all, which is also why no request can come from a
    // manager.
    QVERIFY(!tab->manager());
    QVERIFY(find<QWidget>("UsersChips")->isHidden());
    click("UsersLoginButton");
    QCOMPARE(login.size(), 1);
    QTest::qWait(20);
    QVERIFY(server_->requests().isEmpty());
}

void TestUsersSection::manager_embedded_without_its_own_controls()
{
    UsersTab *tab = make_tab();
    auto *manager = qobject_cast<UsersManage *>(tab->manager());
    QVERIFY(manager);
    QCOMPARE(manager->objectName(), QStringLiteral("UsersManage"));
    QVERIFY(find<QWidget>("UsersManageModes")->isHidden());
    // The close button is found by its text among all of the manager's buttons. It must be hidden,
    // not merely out of view, since the section around it has nothing to close.
    for (QAbstractButton *button : manager->findChildren<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("✕"))
            QVERIFY(button->isHidden());
    }
    // All six are counted, the inactive s2 among them.
    QTRY_COMPARE(find<QLabel>("UsersStatus")->text(), QStringLiteral("Найдено: 6"));
    const CardSketch first = manager->rows()->sketch_of(0);
    // The third part of the card joins login, role, group and phone with dots, so s1 gives "st1",
    // "g1" and the number ending in 01.
    QCOMPARE(first.parts.at(2).text, QStringLiteral("Логин: st1 · Ученик · Группа: g1 · +7 900 000-00-01"));
    QCOMPARE(manager->rows()->sketch_of(1).find_action("UserBlock")->text, QStringLiteral("Разблокировать"));
}

void TestUsersSection::create_opens_the_login_data_screen()
{
    UsersTab *tab = make_tab();
    auto *manager = qobject_cast<UsersManage *>(tab->manager());
    QTRY_VERIFY(!manager->model()->loading());
    click("UsersCreate");
    QVERIFY(manager->editor());
    QCOMPARE(find<QLabel>("UserEditorTitle")->text(), QStringLiteral("Новый ученик"));
    click("UserEditorSubmit");
    // The empty name is refused in the form itself: the text is there right after the click, with
    // no wait for a reply.
    QCOMPARE(find<QLabel>("UserEditorStatus")->text(), QStringLiteral("Укажите ФИО"));
    QVERIFY(UIKit::is_invalid(find<QWidget>("UserEditorFullName")));
    find<QLineEdit>("UserEditorFullName")->setText(QStringLiteral("Новая Ученица"));
    click("UserEditorSubmit");
    QTRY_VERIFY(manager->credentials_screen());
    QTRY_VERIFY(manager->credentials_screen()->isVisible());
    // Both outcomes are allowed, as the editor may be deleted or only hidden by the time the
    // credentials show.
    QVERIFY(!manager->editor() || manager->editor()->isHidden());
    QVERIFY(toasts_.texts().contains(QStringLiteral("Пользователь создан")));
    // Six and the new one make seven, so the list was read again after the creation.
    QTRY_COMPARE(find<QLabel>("UsersStatus")->text(), QStringLiteral("Найдено: 7"));
}

void TestUsersSection::row_actions_by_mouse_and_key_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("mouse");
    QTest::addColumn<QString>("shown");
    // Two inputs by three actions make six rows. "credentials" is a mark for the manager's
    // accessor, the other values are object names.
    for (const bool mouse : {true, false}) {
        const char *by = mouse ? "mouse" : "key";
        QTest::addRow("edit by %s", by) << "UserEdit" << mouse << "UserEditorFullName";
        QTest::addRow("access by %s", by) << "UserAccess" << mouse << "credentials";
        QTest::addRow("block by %s", by) << "UserBlock" << mouse << "ConfirmYes";
    }
}

void TestUsersSection::row_actions_by_mouse_and_key()
{
    QFETCH(QString, action);
    QFETCH(bool, mouse);
    QFETCH(QString, shown);
    UsersTab *tab = make_tab();
    auto *manager = qobject_cast<UsersManage *>(tab->manager());
    QTRY_COMPARE(manager->rows()->row_count(), 6);
    PaintedCards *rows = manager->rows();
    QTRY_VERIFY(rows->height() > 0);
    // Row 2 is s3, away from the first card and from the inactive s2, so blocking starts from an
    // active user.
    const int button = rows->action_index(2, action);
    QVERIFY(button >= 0);
    if (mouse) {
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->action_rect(2, button).center());
    } else {
        rows->setFocus(Qt::TabFocusReason);
        rows->set_current(2, button);
        QTest::keyClick(rows, Qt::Key_Return);
    }
    if (shown == QLatin1String("credentials")) {
        QTRY_VERIFY(manager->credentials_screen());
        QCOMPARE(server_->requests_to("/users/s3/credentials").size(), 1);
        return;
    }
    QTRY_VERIFY(host_->findChild<QWidget *>(shown));
    if (shown == QLatin1String("UserEditorFullName"))
        QCOMPARE(find<QLineEdit>("UserEditorFullName")->text(), QStringLiteral("Ученица Анастасия Константиновна 3"));
    if (shown == QLatin1String("ConfirmYes")) {
        // Blocking asks first and acts on the yes. The school's record is checked before the
        // button's text, because the card changes only once the list has caught up.
        click("ConfirmYes");
        QTRY_COMPARE(school_->model().user("s3").value("active").toBool(), false);
        QTRY_COMPARE(rows->sketch_of(2).find_action("UserBlock")->text, QStringLiteral("Разблокировать"));
    }
}

void TestUsersSection::pictures_data()
{
    PictureRows::add();
}

void TestUsersSection::pictures()
{
    PICTURE_ROW(theme, scale);
    for (const int width : {360, 400}) {
        host_ = std::make_unique<QWidget>();
        host_->resize(width, 800);
        host_->show();
        UsersTab *tab = make_tab();
        auto *manager = qobject_cast<UsersManage *>(tab->manager());
        QTRY_VERIFY(!manager->model()->loading());
        QTest::qWait(600); // the rows' slide-in
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("users_list_%1").arg(width), theme, scale));
        QWidget *rows = manager->rows();
        // Two parents up from the rows is the frame they scroll in, so wider rows would be cut off
        // or need sideways scrolling.
        QVERIFY(rows->width() <= rows->parentWidget()->parentWidget()->width()); // nothing beyond the list's edge
        for (int i = 0; i < manager->rows()->row_count(); ++i) {
            // Each of the three actions must lie wholly inside the rows. An empty rectangle
            // passes, as that action has no place on the card.
            for (int a = 0; a < 3; ++a)
                QVERIFY(rows->rect().contains(manager->rows()->action_rect(i, a)) ||
                        manager->rows()->action_rect(i, a).isEmpty());
        }
        // Opens the editor directly, without a press on a card, then waits so that the picture
        // shows it settled.
        manager->open_editor(school_->model().user("s1"));
        QTest::qWait(400);
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("users_editor_%1").arg(width), theme, scale));
    }
}

QTEST_MAIN(TestUsersSection)
#include "tst_users_section.moc"
