// The settings section's model over the real settings store: what each card's change writes to
// settings.cfg, the toasts, and what it tells the shell, in the order the shell relies on.
#include "platform/ini_store.h"
#include "recording_toasts.h"
#include "settings/settings_ads.h"
#include "settings/settings_store.h"
#include "settings/settings_tab_model.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The advertising service as a script: what it answers and what it was asked.
class FakeAds final : public SettingsAds {
public:
    // False plays a service that lacks the show operation; the model must then report an error
    // whatever the answer below says.
    bool offers = true;
    bool shared = true;
    // Held as a QJsonValue and not an object, because one row answers with plain text to see how
    // the model takes it.
    QJsonValue answer = QJsonObject{{"available", true}, {"inited", true}};
    int shown = 0;
    int subscriptions = 0;
    bool offers_show_now() const override { return offers; }
    QJsonValue describe() override { return answer; }
    void show_interstitial_now() override { ++shown; }
    // Counts the successful subscriptions and not the tries, so a test can tell that a refused try
    // was repeated and that a successful one was not.
    bool subscribe() override
    {
        subscriptions += shared ? 1 : 0;
        return shared;
    }
};

using Action = std::function<void(SettingsModel &)>;

} // namespace

// The data rows carry a whole call on the model as a std::function, and QVariant needs the type
// declared to hold it.
Q_DECLARE_METATYPE(Action)

class TestSettingsModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void each_change_lands_in_the_settings_file_data();
    void each_change_lands_in_the_settings_file();
    void shell_hears_after_the_toast();
    void scale_is_put_in_force_at_once();
    void pin_success_refreshes_before_telling_the_shell();
    void advert_check_data();
    void advert_check();
    void advert_failures_toast_while_the_section_lives();

private:
    // Each test builds its model itself, after setting up the store and the advert script. The
    // reference holds until the next make() or cleanup().
    SettingsModel &make(const QString &role = QStringLiteral("student"));
    QJsonValue stored(const QString &section, const QString &key) const;

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<SettingsStore> store_;
    RecordingToasts toasts_;
    // Lives through all tests and init() leaves it alone, so the advert tests set the counters and
    // answers they check before they build the model.
    FakeAds ads_;
    QList<double> applied_;
    QString kit_mode_;
    // Declared last and so destroyed first: its context points at the members above.
    std::unique_ptr<SettingsModel> model_;
};

void TestSettingsModel::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    // The last argument is the PIN work factor, kept low because the PIN cases hash for real.
    store_ = std::make_unique<SettingsStore>(dir_->path("settings.cfg"), *clock_, 10);
    toasts_.shown.clear();
    applied_.clear();
    kit_mode_ = QStringLiteral("dark");
}

void TestSettingsModel::cleanup()
{
    // The model goes first, since its context holds raw pointers to the store and the clock.
    model_.reset();
    store_.reset();
    clock_.reset();
    dir_.reset();
}

SettingsModel &TestSettingsModel::make(const QString &role)
{
    SettingsContext context;
    context.settings = store_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    // The role is captured by value: the function lives on in the model's context, while the
    // parameter is a reference that may end with the call.
    context.role = [role] { return role; };
    context.apply_scale = [this](double value) {
        // Records the value as the model passed it, before scale_of() touches it, so a test can
        // see whether the model had already limited it.
        applied_ << value;
        return SettingsStore::scale_of(value);
    };
    context.set_theme_mode = [this](const QString &mode) { return kit_mode_ = mode == "light" ? "light" : "dark"; };
    context.theme_mode = [this] { return kit_mode_; };
    context.ads = &ads_;
    model_ = std::make_unique<SettingsModel>(context);
    return *model_;
}

// Loads the file from disk afresh instead of asking store_, so a match proves that the change was
// written. A file that can't be loaded gives Undefined, which equals none of the expected values.
QJsonValue TestSettingsModel::stored(const QString &section, const QString &key) const
{
    const std::optional<IniFile> file = IniStore::load(dir_->path("settings.cfg"));
    return file ? file->value(section, key) : QJsonValue(QJsonValue::Undefined);
}

void TestSettingsModel::each_change_lands_in_the_settings_file_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("toast");
    // clang-format off
    QTest::newRow("scale: the largest preset") << Action([](SettingsModel &m) { m.choose_scale(3); })
        << "ui" << "scale" << QJsonValue(1.3) << "Размер интерфейса: Очень крупный";
    QTest::newRow("scale: large") << Action([](SettingsModel &m) { m.choose_scale(2); })
        << "ui" << "scale" << QJsonValue(1.15) << "Размер интерфейса: Крупный";
    // 0.954 is rounded to hundredths and stored as 0.95. An own size brings no toast, unlike a
    // chosen preset.
    QTest::newRow("scale: an own size") << Action([](SettingsModel &m) { m.apply_ui_scale(0.954); })
        << "ui" << "scale" << QJsonValue(0.95) << "";
    QTest::newRow("theme: light") << Action([](SettingsModel &m) { m.choose_theme("light"); })
        << "ui" << "theme" << QJsonValue("light") << "Тема: Светлая";
    // Blanks and capitals are dropped before the mode is stored and titled.
    QTest::newRow("theme: system") << Action([](SettingsModel &m) { m.choose_theme(" System "); })
        << "ui" << "theme" << QJsonValue("system") << "Тема: Как в системе";
    QTest::newRow("vibration off") << Action([](SettingsModel &m) { m.set_vibration(false); })
        << "ui" << "vibration" << QJsonValue(false) << "Вибрация выключена";
    QTest::newRow("chat notifications off") << Action([](SettingsModel &m) { m.set_notification("chat", false); })
        << "notifications" << "chat" << QJsonValue(false) << "Чат: выкл";
    QTest::newRow("news notifications on") << Action([](SettingsModel &m) { m.set_notification("news", true); })
        << "notifications" << "news" << QJsonValue(true) << "Новости школы: вкл";
    QTest::newRow("quiet hours on") << Action([](SettingsModel &m) { m.set_quiet_enabled(true); })
        << "notifications" << "quiet_enabled" << QJsonValue(true) << "Тихие часы включены";
    QTest::newRow("quiet hours times") << Action([](SettingsModel &m) { m.set_quiet_hours("23:00", "07:30"); })
        << "notifications" << "quiet_to" << QJsonValue("07:30") << "";
    QTest::newRow("maintenance off") << Action([](SettingsModel &m) { m.set_maintenance(false); })
        << "maintenance" << "enabled" << QJsonValue(false) << "Режим техработ выключен";
    QTest::newRow("tour again") << Action([](SettingsModel &m) { m.replay_onboarding(); })
        << "onboarding" << "done" << QJsonValue(false) << "";
    QTest::newRow("PIN set") << Action([](SettingsModel &m) { m.apply_pin("", "2580", "2580"); })
        << "security" << "pin_enabled" << QJsonValue(true) << "PIN сохранён";
    // clang-format on
}

void TestSettingsModel::each_change_lands_in_the_settings_file()
{
    QFETCH(Action, action);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, toast);
    // Done is switched on beforehand so that the "tour again" row shows a real change from true to
    // false.
    store_->set_onboarding_done(true);
    SettingsModel &model = make();
    action(model);
    QCOMPARE(stored(section, key), value);
    // The whole list is compared, so a second toast, or one where none is due, fails the row as
    // well.
    QCOMPARE(toasts_.texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    for (const RecordingToasts::Toast &shown : toasts_.shown)
        QCOMPARE(shown.kind, ToastKind::Info);
}

void TestSettingsModel::shell_hears_after_the_toast()
{
    SettingsModel &model = make();
    QStringList order;
    connect(&model, &SettingsModel::changed, this, [&](SettingsModel::Part) { order << "refresh"; });
    connect(&model, &SettingsModel::appearance_changed, this, [&](const QString &mode) {
        // The number of toasts is noted at the moment of the signal. "toasts 1" therefore proves
        // that the toast was already out when the shell heard of the change.
        order << "toasts " + QString::number(toasts_.shown.size()) << "appearance " + mode;
    });
    connect(&model, &SettingsModel::maintenance_changed, this, [&](bool on) {
        order << "toasts " + QString::number(toasts_.shown.size()) << QString("maintenance %1").arg(on);
    });
    model.choose_theme("LIGHT");
    QCOMPARE(kit_mode_, QString("light"));
    model.set_maintenance(false);
    // For each change the order is refresh, toast, then the signal to the shell. arg(on) writes a
    // bool as a digit, hence "maintenance 0" for off.
    QCOMPARE(order, QStringList({"refresh", "toasts 1", "appearance light", "refresh", "toasts 2", "maintenance 0"}));
    // A theme outside the three is the dark one.
    model.choose_theme("sepia");
    QCOMPARE(store_->load_theme_mode(), QString("dark"));
}

void TestSettingsModel::scale_is_put_in_force_at_once()
{
    SettingsModel &model = make();
    QCOMPARE(model.apply_ui_scale(1.3), 1.3);
    QCOMPARE(applied_, QList<double>{1.3});
    QCOMPARE(store_->load_scale(), 1.3);
    // Beyond the range the store's limit is stored and put in force, and titled by the store.
    model.choose_scale(0);
    QCOMPARE(model.apply_ui_scale(4.0), 1.3);
    // The third value is 1.3 although 4.0 was asked for, so the limit was put on before the scale
    // was passed on. The single toast belongs to choose_scale(0); the two own sizes bring none.
    QCOMPARE(applied_, QList<double>({1.3, 0.9, 1.3}));
    QCOMPARE(toasts_.texts(), QStringList{"Размер интерфейса: Мелкий"});
}

void TestSettingsModel::pin_success_refreshes_before_telling_the_shell()
{
    SettingsModel &model = make();
    QStringList order;
    connect(&model, &SettingsModel::changed, this, [&](SettingsModel::Part part) {
        // Other parts may refresh too; only the PIN card's refresh is set against pin_changed.
        if (part == SettingsModel::Part::Pin)
            order << "refresh";
    });
    connect(&model, &SettingsModel::pin_changed, this, [&](bool on) { order << QString("pin %1").arg(on); });
    QVERIFY(model.apply_pin("", "1234", "1234").ok);
    QVERIFY(!model.apply_pin("", "1234", "4321").ok); // wrong current PIN
    QVERIFY(!model.apply_pin("1234", "1234", "4321").ok); // mismatch
    QVERIFY(model.apply_pin_disable("1234").ok);
    QVERIFY(model.apply_pin_disable("1234").ok); // nothing to turn off: no signal
    // Five calls leave two pairs: the two refused changes and the second turning off add neither a
    // signal nor a toast.
    QCOMPARE(order, QStringList({"refresh", "pin 1", "refresh", "pin 0"}));
    QCOMPARE(toasts_.texts(), QStringList({"PIN сохранён", "PIN отключён"}));
}

void TestSettingsModel::advert_check_data()
{
    QTest::addColumn<bool>("offers");
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("shown");
    QTest::newRow("shown") << true << QJsonValue(QJsonObject{{"available", true}})
                           << "Запрос на показ рекламы отправлен" << false << 1;
    // The answer says available, yet the missing operation decides, and nothing is shown.
    QTest::newRow("no such operation") << false << QJsonValue(QJsonObject{{"available", true}})
                                       << "Модуль рекламы недоступен" << true << 0;
    QTest::newRow("no plugin on the device") << true << QJsonValue(QJsonObject{{"available", false}})
                                             << "Реклама недоступна на этом устройстве" << true << 0;
    // A missing field counts as available, and so does an answer that is no record.
    QTest::newRow("no field") << true << QJsonValue(QJsonObject{}) << "Запрос на показ рекламы отправлен" << false << 1;
    QTest::newRow("no record") << true << QJsonValue("готово") << "Запрос на показ рекламы отправлен" << false << 1;
}

void TestSettingsModel::advert_check()
{
    QFETCH(bool, offers);
    QFETCH(QJsonValue, answer);
    QFETCH(QString, toast);
    QFETCH(bool, error);
    QFETCH(int, shown);
    ads_.offers = offers;
    ads_.answer = answer;
    ads_.shown = 0;
    SettingsModel &model = make();
    QVERIFY(model.ads_check_enabled());
    model.check_ads();
    QCOMPARE(toasts_.texts(), QStringList{toast});
    QCOMPARE(toasts_.shown.first().kind, error ? ToastKind::Error : ToastKind::Info);
    // Checked beside the toast, so the message that a request was sent can't appear without the
    // request, nor the request behind an error.
    QCOMPARE(ads_.shown, shown);
}

void TestSettingsModel::advert_failures_toast_while_the_section_lives()
{
    ads_.subscriptions = 0;
    // No shared service yet: no subscription, and the next press tries again.
    ads_.shared = false;
    SettingsModel &model = make(QStringLiteral("teacher"));
    QVERIFY(!model.ads_check_enabled());
    QVERIFY(model.ads_hint_visible());
    // The press is made although the check is disabled for a teacher: it is what makes the model
    // try to subscribe, and the refused try must leave it unsubscribed.
    model.check_ads();
    QVERIFY(!model.ads_subscribed());
    ads_.shared = true;
    // Pressed twice once the service is there: the first press subscribes and the second must not
    // do so again, or each failure would be reported twice.
    model.check_ads();
    model.check_ads();
    QVERIFY(model.ads_subscribed());
    QCOMPARE(ads_.subscriptions, 1);
    // Drops the toasts of the presses above, and the spy starts after them too, so both hold just
    // what the three signals below cause.
    toasts_.shown.clear();
    QSignalSpy refreshes(&model, &SettingsModel::changed);
    // The reason is trimmed and put after a colon; an empty one leaves the plain sentence. Closing
    // the advert refreshes without a toast, which makes three refreshes and two toasts.
    emit ads_.ad_unavailable("  нет доступного объявления ");
    emit ads_.ad_unavailable("");
    emit ads_.interstitial_closed();
    QCOMPARE(toasts_.texts(), QStringList({"Реклама недоступна: нет доступного объявления", "Реклама недоступна"}));
    QCOMPARE(refreshes.size(), 3);
}

// No window is opened, so QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSettingsModel)
#include "tst_settings_model.moc"
