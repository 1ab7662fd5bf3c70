// The settings section as the app builds it: made by its factory over the app's services and a
// window, on loopback against the demo school where a sign-in is needed; the shell around it
// where its signals and the live scale are concerned.
#include "app_screens.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "demo_school.h"
#include "fake_school_server.h"
#include "lock/lock_rules.h"
#include "lock/lock_screen.h"
#include "main/launcher_tile.h"
#include "main/main_shell.h"
#include "recording_toasts.h"
#include "schedule/slot_cache.h"
#include "services/config.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "security/security_screen.h"
#include "settings/settings_tab.h"
#include "settings/settings_tab_view.h"
#include "settings/ui_scale.h"
#include "tabs/content_cache.h"
#include "test_app.h"
#include "ui/haptics.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Points at a list owned by the test that is capturing. While it is null, capture_log keeps
// nothing and only passes messages on.
QStringList *g_log = nullptr;
// The handler that was installed before capture_log. Messages still go to it, so capturing does
// not silence the test output. It is null when there was none to pass to.
QtMessageHandler g_previous = nullptr;

// Qt takes a plain function pointer as a message handler, with no user data, so this function
// reaches its list and the earlier handler through the two globals above.
void capture_log(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log)
        g_log->append(message);
    if (g_previous)
        g_previous(type, context, message);
}

// Every text the section and what it opened show: labels, buttons, fields and their hints.
QStringList shown_texts(const QWidget *root)
{
    QStringList texts;
    // findChildren searches the whole tree and includes hidden widgets, so a text that sits in a
    // hidden row or in a dialog parented to the section is collected too. Empty texts and tooltips
    // are added as empty strings, which do no harm to a search by content.
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts << label->text() << label->toolTip();
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>())
        texts << button->text() << button->toolTip();
    for (const QLineEdit *field : root->findChildren<QLineEdit *>())
        texts << field->text() << field->placeholderText();
    // Without the marks that keep an address on one line.
    for (QString &text : texts)
        text.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
    return texts;
}

// A stand-in for the security screen, which another part of the app provides.
class StubSecurityScreen final : public QWidget {
    Q_OBJECT
public:
    // Counts the calls to focus_journal(), so a test can tell an opening that asks for the journal
    // from one that does not.
    int journal_focus = 0;
    // Invokable through the meta-object, so a caller that holds the screen only as a QWidget can
    // reach it by name.
    Q_INVOKABLE void focus_journal() { ++journal_focus; }
    // The signal goes out first, while the object is still whole, and the deletion waits for the
    // event loop. Between the two the section must already have dropped its pointer, which
    // security_screen_opens_once checks.
    void close_self()
    {
        emit closed();
        deleteLater();
    }
signals:
    void closed();
};

} // namespace

// QtTest runs init() and cleanup() around every test and every data row, so each one gets its own
// server, school, app folder, window and navigator. A test then signs in if it needs a role, calls
// make_tab(), presses named buttons with click(), and compares three things: what the view shows,
// what stored() reads from the disk, and what toasts_ recorded. Signing in comes before
// make_tab(), so that the section is built for the role being tested.
class TestSettingsTab : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaults_without_a_file();
    void declares_the_seven_shell_signals_in_order();
    void presses_reach_the_shell_data();
    void presses_reach_the_shell();
    void each_card_writes_settings_cfg_data();
    void each_card_writes_settings_cfg();
    void the_largest_preset_is_pressed_and_titled();
    void an_own_size_presses_nothing();
    void vibration_follows_the_device();
    void quiet_time_off_the_grid_is_kept();
    void pin_card_flows();
    void pin_card_shares_the_lock_wait();
    void reset_without_queued_changes();
    void reset_with_queued_changes_tells_and_empties_the_live_stores();
    void diagnostics_show_no_secret();
    void diagnostics_for_roles_data();
    void diagnostics_for_roles();
    void security_entry_data();
    void security_entry();
    void security_screen_opens_once();
    void scale_is_applied_live_in_the_shell();
    void pictures_data();
    void pictures();
    void shell_pictures_data();
    void shell_pictures();

private:
    SettingsTab *make_tab(int width = 400);
    bool sign_in(const QString &login);
    // Searches below the current section by object name, dialogs it has opened included. Gives
    // null when there is no section, no such name, or the widget is not a T. The default type lets
    // a test ask merely whether something exists.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return tab_ ? tab_->findChild<T *>(name) : nullptr;
    }
    void click(const QString &name) const;
    QJsonValue stored(const QString &section, const QString &key) const;

    // The members depend on each other from top to bottom: the school is built over the server,
    // the window over the app's services, and the navigator over the services and the window.
    // cleanup() takes them apart in the reverse order.
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> school_;
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<QWidget> host_;
    // A plain member that outlives the single test, so init() has to empty it. Otherwise a test
    // would see the toasts of the one before.
    RecordingToasts toasts_;
    // make_tab() gives the section to host_ as its parent, so this pointer does not own it. It
    // turns null by itself when the section is destroyed.
    QPointer<SettingsTab> tab_;
};

void TestSettingsTab::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    school_ = std::make_unique<DemoSchool>(*server_);
    app_ = std::make_unique<TestApp>();
    // The address is written into the app's folder before start(), so the services come up with
    // the loopback server already configured.
    Config(app_->dir.folder(), app_->system).save_overrides(server_->base_url(), QString());
    AppServices &services = app_->start();
    // Gives the "tour" row of each_card_writes_settings_cfg something to change, because it
    // expects the flag to be false after the press.
    services.settings().set_onboarding_done(true);
    // The theme mode and the scale factor are shared by the whole process. They are set here and
    // again in cleanup(), so a test that changes them does not leak into the next.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    window_ = std::make_unique<MainWindow>(services);
    window_->resize(400, 800);
    // app_screens() supplies the factories, so make_tab() creates the section through the same
    // registry as the app.
    navigator_ = std::make_unique<Navigator>(services, *window_, app_screens());
    toasts_.shown.clear();
}

void TestSettingsTab::cleanup()
{
    // The section goes before its host and the services it works with. Deleting null does nothing,
    // so tests that never made a section pass through here too.
    delete tab_.data();
    host_.reset();
    navigator_.reset();
    window_.reset();
    // Lets the session finish its work on the vault before the app that owns it is destroyed. The
    // check is needed because app_ stays null when init() stops at a server that did not start.
    if (app_ && app_->services)
        QCoro::waitFor(app_->services->session().vault_idle());
    app_.reset();
    school_.reset();
    server_.reset();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

// The demo accounts used here have a password equal to the login, so one argument is enough.
// waitFor runs an event loop until the coroutine ends, which lets the loopback server answer in
// the same thread.
bool TestSettingsTab::sign_in(const QString &login)
{
    return QCoro::waitFor(app_->services->session().login_with_password(login, login)).ok;
}

// Throws away the earlier section and its host, then builds new ones over the same services.
// Calling it a second time in a test therefore imitates a restart: the stored settings stay, the
// widgets are new. Returns null when the registry creates no SettingsTab, and the tests check this
// with QVERIFY.
SettingsTab *TestSettingsTab::make_tab(int width)
{
    delete tab_.data();
    host_ = std::make_unique<QWidget>();
    host_->resize(width, 800);
    ScreenContext context{*app_->services, *navigator_, *window_, toasts_};
    tab_ = qobject_cast<SettingsTab *>(navigator_->registry().create(SettingsTab::SCENE, context));
    if (!tab_)
        return nullptr;
    // The host has no layout, so the section gets its size by hand. Whoever resizes host_ later
    // has to set the section's geometry again, as pictures() does.
    tab_->setParent(host_.get());
    tab_->setGeometry(host_->rect());
    host_->show();
    // Runs the pending layout and show events, so that sizes and visibility are settled before a
    // test looks at them.
    QCoreApplication::processEvents();
    return tab_;
}

// QAbstractButton::click() silently does nothing on a disabled button, so that case is turned into
// a failure with the button's name. A failed check returns only from this helper: the test is
// marked as failed, but its next lines still run.
void TestSettingsTab::click(const QString &name) const
{
    auto *button = find<QAbstractButton>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isEnabled(), qPrintable(name));
    button->click();
}

// Reads the file from the disk again on each call instead of asking the live store, so it proves
// that a change was really written. A file that does not load gives Undefined, which equals none
// of the values the tests expect.
QJsonValue TestSettingsTab::stored(const QString &section, const QString &key) const
{
    const std::optional<IniFile> file = IniStore::load(app_->dir.path(QStringLiteral("settings.cfg")));
    return file ? file->value(section, key) : QJsonValue(QJsonValue::Undefined);
}

void TestSettingsTab::defaults_without_a_file()
{
    QVERIFY(make_tab());
    const SettingsTabView &v = tab_->view();
    // Identifier 1 is the ordinary size. The small preset is 0 and the two larger ones are 2 and
    // 3.
    QCOMPARE(v.scale_group->checkedId(), 1);
    QCOMPARE(v.scale_caption->text(), QString("Текущий размер: Обычный · 100 %"));
    QCOMPARE(v.theme_group->checkedId(), 0);
    QCOMPARE(v.theme_caption->text(), QString("Сейчас: тёмная"));
    QVERIFY(v.vibration_switch->isChecked());
    QCOMPARE(v.notification_switches.size(), 5);
    for (KitSwitch *toggle : v.notification_switches)
        QVERIFY(toggle->isChecked());
    QVERIFY(!v.quiet_switch->isChecked());
    // With quiet hours off the two lists are disabled, yet they still show the default times.
    QVERIFY(!v.quiet_from->isEnabled() && !v.quiet_to->isEnabled());
    QCOMPARE(v.quiet_from->currentText(), QString("22:00"));
    QCOMPARE(v.quiet_to->currentText(), QString("08:00"));
    // One entry for each half hour of the day: 24 × 60 / 48 = 30 minutes. A stored time between
    // two entries adds one more, see quiet_time_off_the_grid_is_kept.
    QCOMPARE(v.quiet_from->count(), 48);
    QCOMPARE(v.quiet_hint->text(), QString("Тихие часы выключены — тосты показываются круглосуточно"));
    QVERIFY(v.maintenance_switch->isChecked());
    QCOMPARE(v.pin_status->text(), QString("PIN отключён"));
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents, so
    // the check does not depend on the window being shown.
    QVERIFY(v.pin_current->isHidden() && v.pin_disable->isHidden());
    QCOMPARE(v.pin_save->text(), QString("Установить PIN"));
    QVERIFY(find<QLabel>("PinHint")->text().contains("PBKDF2"));
    QVERIFY(!find<QLabel>("PinHint")->text().contains("SHA-256"));
    QCOMPARE(v.account_caption->text(), QString("Гость: без входа доступны билеты ПДД"));
    QVERIFY(!find("SecurityCard"));
    // Nothing was written by building the section.
    QVERIFY(!QFile::exists(app_->dir.path("settings.cfg")) || !stored("ui", "scale").isDouble());
    // Building the section must also be silent: filling the controls with stored values must not
    // count as the user changing them.
    QVERIFY(toasts_.shown.isEmpty());

    // The cards in their order.
    const QStringList order{"ScaleCard",       "AppearanceCard", "NotificationsSettingsCard",
                            "MaintenanceCard", "PinCard",        "AboutCard",
                            "OnboardingCard",  "AccountCard"};
    QStringList cards;
    // children() keeps the order in which the cards were added. Objects with other names, such as
    // layouts, are passed over, so this list says nothing about cards it does not name. The
    // missing security card is checked separately above.
    for (QObject *child : v.content->children()) {
        if (order.contains(child->objectName()))
            cards << child->objectName();
    }
    QCOMPARE(cards, order);
}

void TestSettingsTab::declares_the_seven_shell_signals_in_order()
{
    const QMetaObject &meta = SettingsTab::staticMetaObject;
    QStringList signals_declared;
    // Starting at methodOffset() leaves out the signals inherited from QWidget and QObject. The
    // meta-object lists signals in the order of their declaration, so moving one in the header
    // fails this comparison as well.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signals_declared << QString::fromLatin1(meta.method(i).methodSignature());
    }
    QCOMPARE(signals_declared,
             QStringList({"open_tab_requested(QString)", "logout_requested()", "pin_changed(bool)",
                          "appearance_changed(QString)", "onboarding_requested()", "help_requested()",
                          "maintenance_changed(bool)"}));
    // indexOfMethod() looks through the base classes too, so -1 means that no such slot or
    // invokable can be reached by name on the section at all.
    QCOMPARE(meta.indexOfMethod("on_section_shown()"), -1);
}

void TestSettingsTab::presses_reach_the_shell_data()
{
    QTest::addColumn<QString>("button");
    // SIGNAL() adds a leading mark to the signature that the string constructor of QSignalSpy
    // requires. A bare signature would not be accepted.
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments");
    QTest::newRow("authors") << "AuthorsButton" << QByteArray(SIGNAL(open_tab_requested(QString)))
                             << QVariantList{"authors"};
    QTest::newRow("logout") << "LogoutButton" << QByteArray(SIGNAL(logout_requested())) << QVariantList{};
    // Dark is the theme in force at the start, so the rows press the other two.
    QTest::newRow("light theme") << "ThemeButton1" << QByteArray(SIGNAL(appearance_changed(QString)))
                                 << QVariantList{"light"};
    QTest::newRow("system theme") << "ThemeButton2" << QByteArray(SIGNAL(appearance_changed(QString)))
                                  << QVariantList{"system"};
    QTest::newRow("tour") << "OnboardingButton" << QByteArray(SIGNAL(onboarding_requested())) << QVariantList{};
    QTest::newRow("help") << "HelpButton" << QByteArray(SIGNAL(help_requested())) << QVariantList{};
    // The switch is on by default, so a single press reports false.
    QTest::newRow("maintenance") << "MaintenanceSwitch" << QByteArray(SIGNAL(maintenance_changed(bool)))
                                 << QVariantList{false};
}

void TestSettingsTab::presses_reach_the_shell()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);
    QVERIFY(make_tab());
    // The spy is made after the section, so anything emitted during building would not be counted.
    // The press itself must give exactly one signal.
    QSignalSpy spy(tab_.data(), signal.constData());
    click(button);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first(), arguments);
}

void TestSettingsTab::each_card_writes_settings_cfg_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // The value keeps its JSON type, so a number stored as text would not pass for the number.
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("toast");
    // Each row is a single press on a section with default settings, so the value is the one that
    // differs from the default: 0.9, 1.15 or 1.3 for the size but not 1.0, and false for the
    // switches that start on.
    QTest::newRow("small") << "ScaleButton0"
                           << "ui"
                           << "scale" << QJsonValue(0.9) << "Размер интерфейса: Мелкий";
    QTest::newRow("large") << "ScaleButton2"
                           << "ui"
                           << "scale" << QJsonValue(1.15) << "Размер интерфейса: Крупный";
    QTest::newRow("largest") << "ScaleButton3"
                             << "ui"
                             << "scale" << QJsonValue(1.3) << "Размер интерфейса: Очень крупный";
    QTest::newRow("light") << "ThemeButton1"
                           << "ui"
                           << "theme" << QJsonValue("light") << "Тема: Светлая";
    QTest::newRow("vibration") << "VibrationSwitch"
                               << "ui"
                               << "vibration" << QJsonValue(false) << "Вибрация выключена";
    QTest::newRow("bookings") << "NotifSwitch_bookings"
                              << "notifications"
                              << "bookings" << QJsonValue(false) << "Брони и отмены: выкл";
    QTest::newRow("reminders") << "NotifSwitch_reminders"
                               << "notifications"
                               << "reminders" << QJsonValue(false) << "Напоминания о занятиях: выкл";
    QTest::newRow("chat") << "NotifSwitch_chat"
                          << "notifications"
                          << "chat" << QJsonValue(false) << "Чат: выкл";
    QTest::newRow("materials") << "NotifSwitch_materials"
                               << "notifications"
                               << "materials" << QJsonValue(false) << "Материалы и расписание: выкл";
    QTest::newRow("news") << "NotifSwitch_news"
                          << "notifications"
                          << "news" << QJsonValue(false) << "Новости школы: выкл";
    // The one switch here that starts off, so its press stores true.
    QTest::newRow("quiet hours") << "QuietSwitch"
                                 << "notifications"
                                 << "quiet_enabled" << QJsonValue(true) << "Тихие часы включены";
    QTest::newRow("maintenance") << "MaintenanceSwitch"
                                 << "maintenance"
                                 << "enabled" << QJsonValue(false) << "Режим техработ выключен";
    // An empty toast means that none may appear: this press only resets the flag and asks the
    // shell for the tour.
    QTest::newRow("tour") << "OnboardingButton"
                          << "onboarding"
                          << "done" << QJsonValue(false) << "";
}

void TestSettingsTab::each_card_writes_settings_cfg()
{
    QFETCH(QString, button);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, toast);
    // Has to come before make_tab(): on a device that cannot vibrate the switch is built disabled,
    // and click() would fail on the "vibration" row.
    app_->system.set_can_vibrate(true);
    QVERIFY(make_tab());
    click(button);
    QCOMPARE(stored(section, key), value);
    QCOMPARE(toasts_.texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    // What the card shows afterwards is what the store reads back.
    if (auto *toggle = find<KitSwitch>(button))
        QCOMPARE(toggle->isChecked(), value.toBool());
}

void TestSettingsTab::the_largest_preset_is_pressed_and_titled()
{
    QVERIFY(make_tab());
    click("ScaleButton3");
    // The factor is in force right after the press, without a restart. Storing it is checked
    // separately, by building the section again below.
    QCOMPARE(UiScale::factor(), 1.3);
    QCOMPARE(tab_->view().scale_group->checkedId(), 3);
    QCOMPARE(tab_->view().scale_caption->text(), QString("Текущий размер: Очень крупный · 130 %"));
    QCOMPARE(find<QAbstractButton>("ScaleButton3")->text(), QString("Очень крупный · 130 %"));
    // After a restart the stored size is the one in force and pressed.
    QVERIFY(make_tab());
    QCOMPARE(tab_->view().scale_group->checkedId(), 3);
}

void TestSettingsTab::an_own_size_presses_nothing()
{
    // 0.95 lies between the presets 0.9 and 1.0 and equals neither, so the group has no button to
    // check. QButtonGroup reports that as -1, and the caption falls back to its own word for such
    // a size.
    app_->services->settings().save_scale(0.95);
    QVERIFY(make_tab());
    QCOMPARE(tab_->view().scale_group->checkedId(), -1);
    QCOMPARE(tab_->view().scale_caption->text(), QString("Текущий размер: Свой · 95 %"));
    // The operation the card uses, called from outside.
    QCOMPARE(tab_->apply_ui_scale(1.15), 1.15);
    QCOMPARE(tab_->view().scale_group->checkedId(), 2);
    QCOMPARE(UiScale::factor(), 1.15);
    // Called directly, the operation changes the size and the card but shows no toast. The toast
    // comes with the press, as the rows for the scale buttons show.
    QVERIFY(toasts_.shown.isEmpty());
}

void TestSettingsTab::vibration_follows_the_device()
{
    // Changing the device's answer is followed by a new make_tab(), so each half checks a section
    // built for that device.
    app_->system.set_can_vibrate(false);
    QVERIFY(make_tab());
    KitSwitch *toggle = tab_->view().vibration_switch;
    QVERIFY(!toggle->isEnabled());
    QCOMPARE(toggle->toolTip(), QString("Вибрация недоступна на этом устройстве"));
    // The switch cannot be used, but it still shows the stored wish. Lacking a motor does not turn
    // the setting off.
    QVERIFY(toggle->isChecked());

    app_->system.set_can_vibrate(true);
    QVERIFY(make_tab());
    toggle = tab_->view().vibration_switch;
    QVERIFY(toggle->isEnabled());
    QVERIFY(toggle->toolTip().isEmpty());
    // The switch starts on, so this press turns it off. The counter is then cleared so that only
    // the second press, which turns it on, is measured.
    toggle->click();
    Haptics::reset_count();
    toggle->click();
    // Switched on: one short tap (the switch itself is no kit button and gives none).
    QCOMPARE(Haptics::tap_count(), 1);
    QCOMPARE(toasts_.texts(), QStringList({"Вибрация выключена", "Вибрация включена"}));
}

void TestSettingsTab::quiet_time_off_the_grid_is_kept()
{
    SettingsStore &store = app_->services->settings();
    store.set_quiet_hours_enabled(true);
    // 22:15 falls between the half-hour entries 22:00 and 22:30, while 07:00 is an ordinary entry.
    store.save_quiet_hours("22:15", "07:00");
    QVERIFY(make_tab());
    const SettingsTabView &v = tab_->view();
    QCOMPARE(v.quiet_from->currentText(), QString("22:15"));
    // The 48 regular entries plus one for 22:15. Without the extra entry the list could not show
    // the stored time.
    QCOMPARE(v.quiet_from->count(), 49);
    QVERIFY(v.quiet_from->isEnabled());
    QVERIFY(v.quiet_hint->text().startsWith("Тосты не показываются с 22:15 до 07:00"));

    // Another end chosen: the start stays as it was stored.
    const int eight = v.quiet_to->findData(8 * 60);
    v.quiet_to->setCurrentIndex(eight);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the test sends it itself. The entry was found by its data, the minutes since
    // midnight: 08:00 is 8 × 60 = 480.
    emit v.quiet_to->activated(eight);
    QCOMPARE(store.quiet_from(), QString("22:15"));
    QCOMPARE(store.quiet_to(), QString("08:00"));
    QCOMPARE(v.quiet_hint->text(), QString("Тосты не показываются с 22:15 до 08:00"));
    // Choosing a time is told by the hint alone. A toast belongs to the switch.
    QVERIFY(toasts_.shown.isEmpty());

    // The wheel over a closed list changes nothing.
    QWheelEvent wheel(QPointF(5, 5), v.quiet_from->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered straight to the list, with one notch down (-120). A plain QComboBox would move on
    // to the next entry, and a user scrolling the page over it would change the setting unawares.
    QCoreApplication::sendEvent(v.quiet_from, &wheel);
    QCOMPARE(v.quiet_from->currentText(), QString("22:15"));
}

void TestSettingsTab::pin_card_flows()
{
    QVERIFY(make_tab());
    const SettingsTabView &v = tab_->view();
    // Collects both directions of the change. Over the whole test it must end at two, one for
    // setting the PIN and one for turning it off; refused tries add nothing.
    QSignalSpy changed(tab_.data(), &SettingsTab::pin_changed);

    // Invalid: the error on the new-PIN field, nothing stored, what was typed stays.
    v.pin_new->setText("12a4");
    v.pin_repeat->setText("12a4");
    click("PinSaveButton");
    QVERIFY(v.pin_error->isVisibleTo(tab_));
    QCOMPARE(v.pin_error->text(), QString("PIN должен быть 4 цифры"));
    QVERIFY(UIKit::is_invalid(v.pin_new));
    QCOMPARE(v.pin_new->text(), QString("12a4"));
    QVERIFY(!tab_->pin_enabled());

    // Four digits now, but the repeat differs. The mark has to move from the new-PIN field to the
    // repeat field, so each try clears what the one before had marked.
    v.pin_new->setText("2580");
    v.pin_repeat->setText("2581");
    click("PinSaveButton");
    QCOMPARE(v.pin_error->text(), QString("Не совпадает"));
    QVERIFY(UIKit::is_invalid(v.pin_repeat));
    QVERIFY(!UIKit::is_invalid(v.pin_new));

    // Only the repeat is corrected. The first field still holds 2580, because a refused try does
    // not clear what was typed.
    v.pin_repeat->setText("2580");
    click("PinSaveButton");
    QVERIFY(tab_->pin_enabled());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toBool(), true);
    QVERIFY(!v.pin_error->isVisibleTo(tab_));
    QVERIFY(!UIKit::is_invalid(v.pin_repeat));
    QCOMPARE(v.pin_status->text(), QString("PIN включён: код спрашивается при каждом запуске"));
    // isVisibleTo() asks whether the field would be seen if the section were shown, so the answer
    // does not depend on the host window.
    QVERIFY(v.pin_current->isVisibleTo(tab_) && v.pin_disable->isVisibleTo(tab_));
    QCOMPARE(v.pin_save->text(), QString("Изменить PIN"));
    QCOMPARE(v.pin_new->placeholderText(), QString("Новый PIN (4 цифры)"));
    // After success the fields are emptied, so the new PIN does not stay readable in the form.
    QVERIFY(v.pin_new->text().isEmpty() && v.pin_repeat->text().isEmpty());

    // Turning off needs the current PIN.
    v.pin_current->setText("1111");
    click("PinDisableButton");
    QCOMPARE(v.pin_error->text(), QString("Неверный PIN"));
    QVERIFY(UIKit::is_invalid(v.pin_current));
    QVERIFY(tab_->pin_enabled());
    v.pin_current->setText("2580");
    click("PinDisableButton");
    QVERIFY(!tab_->pin_enabled());
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().toBool(), false);
    QVERIFY(v.pin_current->isHidden());
    // Only the two successes give a toast. The three refusals are told beside the fields, so they
    // must not appear here.
    QCOMPARE(toasts_.texts(), QStringList({"PIN сохранён", "PIN отключён"}));
    for (const RecordingToasts::Toast &toast : toasts_.shown)
        QCOMPARE(toast.kind, ToastKind::Info);
}

void TestSettingsTab::pin_card_shares_the_lock_wait()
{
    SettingsStore &store = app_->services->settings();
    QVERIFY(store.set_pin("1234"));
    QVERIFY(make_tab());
    // Uses up all the tries that cost no waiting. The last of them still answers with the plain
    // wrong-PIN text; the wait shows only at the next try.
    for (int i = 0; i < LockRules::FREE_ATTEMPTS; ++i)
        QVERIFY(!tab_->apply_pin_disable("0000").ok);
    QCOMPARE(tab_->view().pin_error->text(), QString("Неверный PIN"));
    // The lock that the next start shows makes the user wait, as after wrong PINs of its own.
    LockContext lock_context;
    // The lock screen gets the same store and the same clock as the card. It learns of the failed
    // tries through the store, and both measure the wait on one clock.
    lock_context.settings = &store;
    lock_context.clock = &app_->clock;
    // The lock is only asked about its state here, so its ways to other screens are stubs that
    // lead nowhere.
    lock_context.has_screen = [](const QString &) { return false; };
    lock_context.change_screen = [](const QString &) { return 0; };
    LockScreen lock(lock_context);
    QVERIFY(lock.is_waiting());
    QCOMPARE(lock.failures(), LockRules::FREE_ATTEMPTS);
    // And the card refuses the right PIN until the wait is over.
    QCOMPARE(tab_->apply_pin_disable("1234").error, QString("Слишком много попыток. Повторите через 0:30"));
    // While the wait lasts even the right PIN is refused, and the stored PIN stays as it was.
    QVERIFY(store.pin_enabled());
    // Moves the test clock by the whole first delay, shown above as 0:30, so the wait ends without
    // any real time passing.
    app_->clock.advance(LockRules::FIRST_DELAY_MS);
    QVERIFY(tab_->apply_pin_disable("1234").ok);
    QVERIFY(!store.pin_enabled());
}

void TestSettingsTab::reset_without_queued_changes()
{
    QVERIFY(make_tab());
    click("ResetCacheButton");
    KitDialog *dialog = tab_->reset_dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->text_label()->text(),
             QString("Удалить локальный кэш расписания и материалов? Данные загрузятся заново."));
    // A second press replaces the first confirmation.
    click("ResetCacheButton");
    // A dialog given up with deleteLater() lives until its deferred deletion is delivered. Sending
    // those events by hand makes sure that the count below sees only the dialog still in use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tab_->findChildren<KitDialog *>(QStringLiteral("ResetCacheDialog")).size(), 1);
    tab_->reset_dialog()->findChild<QAbstractButton *>("ResetCacheConfirm")->click();
    QCOMPARE(toasts_.texts(), QStringList{"Кэш уже пуст"});

    // Two of the files there: both go, and a second reset finds nothing.
    SlotCache slot_cache = app_->services->slot_cache();
    slot_cache.save_snapshot(QJsonArray{QJsonObject{{"id", "s1"}}}, "u1");
    ContentCache content(app_->services->content_snapshots(), app_->services->content_queue(), app_->clock);
    // Writes the queue file directly. Together with the slot file saved above that makes two files
    // to remove.
    app_->dir.write(ContentQueueFile::FILE_NAME, "[meta]\nlast_sync_at=1\n");
    toasts_.shown.clear();
    // reset_cache() returns the removed files, so the size is the number the toast names. The
    // second call finds nothing and must say so instead of reporting zero files.
    QCOMPARE(tab_->reset_cache().size(), 2);
    QCOMPARE(tab_->reset_cache().size(), 0);
    QCOMPARE(toasts_.texts(), QStringList({"Кэш сброшен: 2 файл(ов)", "Кэш уже пуст"}));
}

void TestSettingsTab::reset_with_queued_changes_tells_and_empties_the_live_stores()
{
    SlotCache slot_cache = app_->services->slot_cache();
    slot_cache.save_snapshot(QJsonArray{QJsonObject{{"id", "s1"}}}, "u1");
    // Two changes are queued here and one in the content queue below, which gives the 3 unsent
    // changes named in the confirmation.
    slot_cache.enqueue(QJsonObject{{"kind", "book"}, {"slot_id", "s1"}});
    slot_cache.enqueue(QJsonObject{{"kind", "cancel_request"}, {"slot_id", "s1"}});
    ContentCache content(app_->services->content_snapshots(), app_->services->content_queue(), app_->clock);
    content.save_snapshot("instructor", "materials", QJsonArray{QJsonObject{{"id", "m1"}}});
    content.enqueue(QJsonObject{{"kind", "delete_material"}, {"tab", "instructor"}, {"targetId", "m1"}});
    QVERIFY(make_tab());

    click("ResetCacheButton");
    QCOMPARE(tab_->reset_dialog()->text_label()->text(),
             QString("Удалить локальный кэш расписания и материалов? Данные загрузятся заново.\n"
                     "Не отправлено изменений: 3 — они будут потеряны."));
    // "Отмена" deletes nothing.
    tab_->reset_dialog()->findChild<QAbstractButton *>("ResetCacheCancel")->click();
    // Still both of the queued bookings: declining must leave the queue untouched.
    QCOMPARE(slot_cache.pending_count(), 2);
    QVERIFY(toasts_.shown.isEmpty());

    click("ResetCacheButton");
    tab_->reset_dialog()->findChild<QAbstractButton *>("ResetCacheConfirm")->click();
    // This 3 counts files, not changes: the slot store, the content snapshots and the content
    // queue. It only happens to equal the number of changes lost.
    QCOMPARE(toasts_.texts(), QStringList{"Кэш сброшен: 3 файл(ов)"});
    // The live stores are empty, and their next change does not bring the old data back.
    QCOMPARE(slot_cache.pending_count(), 0);
    QVERIFY(!slot_cache.has_snapshot());
    // Makes the slot cache write its file again after the reset. If the reset had removed only the
    // file and left the store's memory full, this write would bring the old queue back.
    slot_cache.save_students(QJsonArray{});
    // A separate cache read from the file, so the check covers what is on the disk and not just
    // the live object.
    QCOMPARE(SlotCache(SlotStore::create(app_->dir.path(SlotStore::FILE_NAME), app_->clock)).pending_count(), 0);
    QCOMPARE(content.pending_count(), 0);
    QVERIFY(!content.has_snapshot("instructor", "materials"));
    // The reset is limited to cached data; the user's settings have to survive it.
    QVERIFY(QFile::exists(app_->dir.path("settings.cfg")));
}

void TestSettingsTab::diagnostics_show_no_secret()
{
    QStringList log;
    g_log = &log;
    g_previous = qInstallMessageHandler(capture_log);
    // Switches on debug messages of the app's own categories, so the log is searched at its most
    // talkative. Qt's categories are kept out.
    QLoggingCategory::setFilterRules("*.debug=true\nqt.*=false");
    QVERIFY(sign_in("student"));
    Session &session = app_->services->session();
    const QStringList secrets{session.token(), session.refresh_token()};
    // With an empty token the search below would have nothing to look for and would pass without
    // proving anything.
    QVERIFY(!secrets.first().isEmpty());
    // An address that someone wrote with the token in it shows without it.
    const QString base = server_->base_url();
    QString ws = base;
    ws.replace("http://", "ws://");
    // Puts the real token into the stored chat address, the way a careless manual entry could. The
    // panel must show that address cut before the query.
    app_->services->config().save_overrides(base, ws + "/chat/ws?token=" + secrets.first());
    QVERIFY(make_tab());
    click("DiagnosticsButton");
    KitDialog *dialog = tab_->diagnostics_dialog();
    QVERIFY(dialog && dialog->isVisible());
    click("DiagnosticsButton"); // opened again: made anew, still one
    QCOMPARE(tab_->findChildren<KitDialog *>("DiagnosticsDialog").size(), 1);
    // Taken while the dialog is open. It is a child of the section, so its texts are collected
    // along with those of the cards.
    const QStringList texts = shown_texts(tab_);
    // The earlier handler goes back and g_log is cleared, because the list lives only in this
    // function and capture_log must not write to it after the return.
    qInstallMessageHandler(g_previous);
    g_log = nullptr;
    QLoggingCategory::setFilterRules(QString());

    // An exact match with the whole text, so the address has to end before "?token=". It works
    // because shown_texts() has already removed the no-break marks.
    QVERIFY(texts.contains(ws + "/chat/ws"));
    QVERIFY(texts.contains(base));
    for (const QString &secret : secrets) {
        // No piece of it either: every run of eight of its characters is looked for.
        for (qsizetype i = 0; i + 8 <= secret.size(); i += 4) {
            // The pieces start at every fourth character: a secret of 20 characters is searched
            // for at 0, 4, 8 and 12. A leaked stretch of eleven characters or more contains at
            // least one whole piece, wherever it begins.
            const QString piece = secret.mid(i, 8);
            // The messages logged since before the sign-in are searched together with the texts on
            // the screen.
            for (const QString &text : texts + log)
                QVERIFY2(!text.contains(piece), qPrintable(text));
        }
    }
}

void TestSettingsTab::diagnostics_for_roles_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<QString>("status");
    // Signed in, the server answered a request: reachable, with no latency measured.
    QTest::newRow("guest") << "" << false << true << "нет связи с сервером";
    QTest::newRow("student") << "student" << true << false << "онлайн · 0 мс";
    QTest::newRow("teacher") << "teacher" << false << true << "онлайн · 0 мс";
    QTest::newRow("administrator") << "admin" << false << true << "онлайн · 0 мс";
}

void TestSettingsTab::diagnostics_for_roles()
{
    QFETCH(QString, login);
    QFETCH(bool, enabled);
    QFETCH(bool, hint);
    QFETCH(QString, status);
    // An empty login stands for the guest, who never signs in.
    if (!login.isEmpty())
        QVERIFY(sign_in(login));
    QVERIFY(make_tab());
    tab_->open_diagnostics();
    QCOMPARE(find<QAbstractButton>("AdsCheckButton")->isEnabled(), enabled);
    QCOMPARE(find<QLabel>("AdsHint")->isVisibleTo(tab_), hint);
    // The desktop build has no advertising plugin.
    QCOMPARE(find<QLabel>("AdsStatus")->text(),
             QString("Реклама недоступна на этом устройстве (нужна Android-сборка с плагином)"));
    // The panel starts no check of its own: it shows what is known.
    QVERIFY(shown_texts(tab_).contains(status));
    if (enabled) {
        click("AdsCheckButton");
        QCOMPARE(toasts_.texts(), QStringList{"Реклама недоступна на этом устройстве"});
        QCOMPARE(toasts_.shown.first().kind, ToastKind::Error);
    }
    tab_->diagnostics_dialog()->findChild<QAbstractButton *>("DiagnosticsCloseButton")->click();
    // Closing only schedules the deletion. It is carried out here, so that the checks below see
    // the dialog and its labels really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tab_->diagnostics_dialog());
    QVERIFY(!find("AdsStatus"));
}

void TestSettingsTab::security_entry_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("card");
    QTest::newRow("guest") << "" << false;
    QTest::newRow("student") << "student" << false;
    QTest::newRow("teacher") << "teacher" << false;
    QTest::newRow("administrator") << "admin" << true;
    QTest::newRow("super-administrator") << "super" << true;
}

void TestSettingsTab::security_entry()
{
    QFETCH(QString, login);
    QFETCH(bool, card);
    // This account's login needs a third argument that sign_in() does not pass, so it is called
    // directly.
    if (login == "super")
        QVERIFY(QCoro::waitFor(app_->services->session().login_with_password("super", "super", "246810")).ok);
    else if (!login.isEmpty())
        QVERIFY(sign_in(login));
    QVERIFY(make_tab());
    QCOMPARE(find("SecurityCard") != nullptr, card);
    // Taken out of the build: the unavailable branch.
    navigator_->registry().remove(SettingsRules::SECURITY_LAYOUT);
    tab_->open_security(false);
    // Without the screen in this build: the unavailable toast; without the role: the refusal.
    QCOMPARE(toasts_.texts(), QStringList{card ? "Экран безопасности недоступен" : "Раздел доступен администраторам"});
    // The screen has been removed for all the roles, yet those without the right get the refusal
    // and not the unavailable text. The role is therefore decided before the screen is looked for.
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Error);
    QVERIFY(!tab_->security_screen());
    if (!card)
        return;
    // In the build, the real screen opens over the section.
    SecurityScreen::register_screen(navigator_->registry());
    // The section is the same one that failed above. A failed opening must leave nothing behind
    // that would block a later one.
    tab_->open_security(true);
    QVERIFY(qobject_cast<SecurityScreen *>(tab_->security_screen()));
    QCOMPARE(tab_->security_screen()->objectName(), QStringLiteral("SecurityScreen"));
}

void TestSettingsTab::security_screen_opens_once()
{
    // Becomes null when the stub is destroyed, and is set again whenever the factory runs, so it
    // refers to the latest screen made.
    QPointer<StubSecurityScreen> made;
    int makes = 0;
    // The lambda holds references to the two locals above. The registry that keeps it belongs to
    // navigator_, which cleanup() destroys, so no other test can call it.
    navigator_->registry().add(SettingsRules::SECURITY_LAYOUT, [&](ScreenContext &) -> QWidget * {
        ++makes;
        made = new StubSecurityScreen;
        return made;
    });
    QVERIFY(sign_in("admin"));
    QVERIFY(make_tab());
    click("SecurityTwoFactorButton");
    QVERIFY(made);
    QCOMPARE(made->objectName(), QString("SecurityScreen"));
    QCOMPARE(made->parentWidget(), tab_.data());
    // The section adopts the screen and stretches it over its whole area, covering the cards.
    QCOMPARE(made->geometry(), tab_->rect());
    QCOMPARE(made->journal_focus, 0);
    // Asked again, the same one comes to the front, with its journal in view.
    made->hide();
    // The stub was hidden just before, so the press has to show it again, not merely find it.
    click("SecurityJournalButton");
    // Still one: the second press used the existing screen instead of the factory.
    QCOMPARE(makes, 1);
    QVERIFY(made->isVisible());
    QCOMPARE(made->journal_focus, 1);
    // QWidget::raise() moves a widget to the end of its parent's children, so being last means
    // lying on top of its siblings.
    QCOMPARE(tab_->children().constLast(), made.data());
    // Closed by itself: the section forgets it, takes the keys back, and the next press makes a
    // new one.
    auto *field = new QLineEdit(made);
    field->show();
    host_->activateWindow();
    // QApplication::focusWidget() reports a widget only in the active window, so the focus checks
    // have to wait until the host is active.
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);
    made->close_self();
    // closed() is handled at once, while the stub itself still waits for its deletion. The section
    // must forget it on the signal and not rely on the object disappearing.
    QVERIFY(!tab_->security_screen());
    QCOMPARE(QApplication::focusWidget(), tab_.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    click("SecurityJournalButton");
    QCOMPARE(makes, 2);
    // The counter belongs to the new stub and began at zero, so 1 means that the journal was asked
    // for right after creation too.
    QCOMPARE(made->journal_focus, 1);
    QVERIFY(toasts_.shown.isEmpty());
}

void TestSettingsTab::scale_is_applied_live_in_the_shell()
{
    QVERIFY(sign_in("student"));
    window_->resize(360, 760);
    window_->show();
    QCOMPARE(navigator_->change_screen(Screens::MAIN), Navigator::OK);
    auto *shell = qobject_cast<MainShell *>(navigator_->current_screen());
    QVERIFY(shell);
    QVERIFY(shell->_open_section("settings"));
    // Watches the section from before the change. The rebuild is recognised by this pointer
    // turning null, and the section must then be looked up anew.
    QPointer<SettingsTab> before = qobject_cast<SettingsTab *>(shell->page_of("settings"));
    QVERIFY(before);
    before->findChild<QAbstractButton *>("ScaleButton3")->click();
    QCOMPARE(UiScale::factor(), 1.3);
    // The shell builds itself and its sections again at once, and the settings stay open.
    QTRY_VERIFY(!before);
    auto *after = qobject_cast<SettingsTab *>(shell->page_of("settings"));
    QVERIFY(after);
    QCOMPARE(shell->_current_section_key(), QString("settings"));
    QCOMPARE(after->view().scale_caption->text(), QString("Текущий размер: Очень крупный · 130 %"));
    QCOMPARE(after->view().scale_preview->font().pixelSize(), UIKit::px(UIKit::BODY_FONT_SIZE));
    // Pins the enlarged size as a plain number. The line above compares two values that both pass
    // through the scale, so on its own it would not notice if the scale were ignored in both.
    QCOMPARE(UIKit::px(UIKit::BODY_FONT_SIZE), 21);
    // The launcher behind it follows too.
    QCOMPARE(shell->tile_of("home")->caption()->font().pixelSize(),
             UIKit::font(LauncherTile::TILE_CAPTION_FONT_SIZE).pixelSize());
    // Even with the largest texts on a window 360 wide the launcher must not shrink to a single
    // column.
    QVERIFY(shell->grid_columns() >= 2);
}

// Pictures of the whole section for a look by eye, both themes, the ordinary and the largest
// size, at a narrow and a common phone width; written only when ZORVEL_SHOTS_DIR names a folder.
void TestSettingsTab::pictures_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("login");
    // Two themes, two sizes and two widths give eight rows for the administrator, named like "dark
    // 1 360". The student's row after the loops makes nine.
    for (const char *theme : {"dark", "light"}) {
        for (const double scale : {1.0, SettingsStore::SCALE_MAX}) {
            for (const int width : {360, 400})
                QTest::addRow("%s %g %d", theme, scale, width)
                    << QString::fromLatin1(theme) << scale << width << "admin";
        }
    }
    QTest::newRow("student diagnostics") << "dark" << SettingsStore::SCALE_MAX << 360 << "student";
}

void TestSettingsTab::pictures()
{
    QFETCH(QString, theme);
    QFETCH(double, scale);
    QFETCH(int, width);
    QFETCH(QString, login);
    const QString folder = qEnvironmentVariable("ZORVEL_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("set ZORVEL_SHOTS_DIR to write the pictures");
    // The live values and the stored ones are set together, so that what the section reads from
    // the settings agrees with the way it is drawn.
    UIKit::set_theme_mode(theme);
    UiScale::set_factor(scale);
    app_->services->settings().save_theme_mode(theme);
    app_->services->settings().save_scale(scale);
    // Turns the two time lists on, so the pictures show them in use and not greyed out.
    app_->services->settings().set_quiet_hours_enabled(true);
    QVERIFY(sign_in(login));
    QVERIFY(make_tab(width));
    // For the first row this gives settings_admin_dark_1_360 in the chosen folder; the endings for
    // the parts and the dialogs are added later.
    const QString stem = QStringLiteral("%1/settings_%2_%3_%4_%5").arg(folder, login, theme).arg(scale).arg(width);
    // The student's row is only for the diagnostics panel and ends here.
    if (login == "student") {
        tab_->open_diagnostics();
        QCoreApplication::processEvents();
        QVERIFY(host_->grab().save(stem + "_diagnostics.png"));
        return;
    }
    // Tall enough for every card, then cut at the end of the last one.
    host_->resize(width, 6000);
    tab_->setGeometry(host_->rect());
    // One pass may not be enough: wrapped texts learn their width in one round and ask for a new
    // height in the next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QWidget *last = find("AccountCard");
    // The lower edge of the last card in the section's own coordinates, plus a small margin. The
    // empty rest of the 6000 is left out of the picture.
    const int bottom = last->mapTo(tab_.data(), QPoint(0, last->height())).y() + UIKit::px(12);
    const QPixmap whole = tab_->grab(QRect(0, 0, width, bottom));
    QVERIFY(whole.save(stem + ".png"));
    // The same in screen-high pieces, for viewers that shrink a tall picture.
    const int piece = 760;
    // For a picture 2000 high the pieces begin at 0, 760 and 1520 and are numbered from 1 to 3.
    for (int top = 0, n = 1; top < whole.height(); top += piece, ++n)
        QVERIFY(whole.copy(0, top, width, piece).save(stem + QStringLiteral("_part%1.png").arg(n)));
    // A failed PIN and the reset confirmation with changes waiting, on a phone's height.
    host_->resize(width, 760);
    tab_->setGeometry(host_->rect());
    app_->services->slot_cache().enqueue(QJsonObject{{"kind", "book"}, {"slot_id", "s1"}});
    tab_->apply_pin("", "12", "12");
    tab_->open_reset_confirmation();
    QCoreApplication::processEvents();
    QVERIFY(host_->grab().save(stem + "_reset.png"));
}

// The launcher and every section of a role at the largest scale on a narrow phone, for a look
// by eye; written only when ZORVEL_SHOTS_DIR names a folder.
void TestSettingsTab::shell_pictures_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("theme");
    QTest::newRow("student") << "student"
                             << "dark";
    QTest::newRow("teacher") << "teacher"
                             << "light";
    QTest::newRow("admin") << "admin"
                           << "dark";
}

void TestSettingsTab::shell_pictures()
{
    QFETCH(QString, login);
    QFETCH(QString, theme);
    const QString folder = qEnvironmentVariable("ZORVEL_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("set ZORVEL_SHOTS_DIR to write the pictures");
    app_->services->settings().save_theme_mode(theme);
    app_->services->settings().save_scale(SettingsStore::SCALE_MAX);
    // The scale is applied before the main screen is created, so the shell is built at the largest
    // size from the start and needs no rebuild.
    SettingsStore::apply_scale(window_.get(), SettingsStore::SCALE_MAX);
    QVERIFY(sign_in(login));
    window_->resize(360, 760);
    window_->show();
    QCOMPARE(navigator_->change_screen(Screens::MAIN), Navigator::OK);
    auto *shell = qobject_cast<MainShell *>(navigator_->current_screen());
    QVERIFY(shell);
    QCoreApplication::processEvents();
    const QString stem = QStringLiteral("%1/shell_%2_%3_1.3_360").arg(folder, login, theme);
    QVERIFY(window_->grab().save(stem + "_launcher.png"));
    for (const QString &key : shell->tile_keys()) {
        // "exit" is skipped before it could be opened, and a section that the shell does not open
        // gets no picture.
        if (key == "exit" || !shell->_open_section(key, true))
            continue;
        // Thirty steps of 16 ms move the test clock by 480 ms, so whatever is timed by it gets on
        // before the picture is taken. Small steps let it pass through its stages instead of
        // making one jump.
        for (int i = 0; i < 30; ++i)
            app_->clock.advance(16);
        QCoreApplication::processEvents();
        QVERIFY(window_->grab().save(QStringLiteral("%1_%2.png").arg(stem, key)));
        // The settings scrolled a screen at a time, down to their last card.
        if (auto *scroll = shell->page_of(key)->findChild<QScrollArea *>("SettingsScroll")) {
            QScrollBar *bar = scroll->verticalScrollBar();
            // Numbering starts at 2 because the picture above, without a number, shows the top.
            // The bar limits the value to its maximum, which ends the loop: with a maximum of 1000
            // and a view of 600 it stops at 600 and then 1000, giving _2 and _3.
            for (int n = 2; bar->value() < bar->maximum(); ++n) {
                bar->setValue(bar->value() + scroll->viewport()->height());
                QCoreApplication::processEvents();
                QVERIFY(window_->grab().save(QStringLiteral("%1_%2_%3.png").arg(stem, key).arg(n)));
            }
        }
        // Back to the launcher, so every section is opened from the same place.
        shell->_show_launcher(true);
    }
}

// Creates the QApplication that widgets need and runs the private slots as tests. The moc file is
// included below because the classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(TestSettingsTab)
#include "tst_settings_tab.moc"
