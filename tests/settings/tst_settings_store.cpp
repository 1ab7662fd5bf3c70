/*
 * Runs the settings store against a real settings.cfg in a temporary folder and compares what a
 * setter answers, what a getter then reads and what stands in the file. The folder, clock and
 * store are built anew for every test and data row; the UI factor is shared by the whole process
 * and is put back as well. Many tests go round the store on purpose: write_file() and
 * IniStore::save() plant values as a hand edit or another writer would, and parsed() reads the
 * outcome from disk. Functions ending in _data list the input rules, and their namesakes run each
 * row.
 */
#include "platform/ini_store.h"
#include "services/config.h"
#include "fake_system_services.h"
#include "file_size_limit.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

namespace {

// Few rounds keep the PIN tests quick; one test checks the real work factor.
constexpr int kTestWorkFactor = 10;

// Builds the older stored form: the plain SHA-256 of the PIN as 64 lower-case hex digits, with no
// salt and no work factor. The tests use it to plant such a form and to make spoiled ones.
QString older_pin_form(const QString &pin)
{
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Anchored at both ends so that no other warning matches. The code in brackets depends on the kind
// of failure, hence any digits are accepted.
const char kWarning[] = "^Не удалось сохранить локальные настройки \\(код \\d+\\)$";

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaults_without_a_file();
    void tables();

    void scale_normalisation_data();
    void scale_normalisation();
    void stored_scale_data();
    void stored_scale();
    void theme_normalisation_data();
    void theme_normalisation();
    void time_normalisation_data();
    void time_normalisation();
    void minutes_and_times();
    void quiet_window_data();
    void quiet_window();
    void quiet_hours_follow_the_switch_and_the_local_clock();
    void quiet_hours_silence_toasts_but_not_counting();
    void save_quiet_hours_normalises_both_data();
    void save_quiet_hours_normalises_both();

    void notification_category_data();
    void notification_category();
    void category_switches();
    void notification_records_data();
    void notification_records();

    void plain_switches_round_trip();
    void wrong_types_in_every_key_read_as_defaults();
    void writes_keep_the_server_section_and_unknown_keys();
    void failed_write_keeps_the_old_file_and_the_values();
    void file_that_cannot_be_read_is_never_written_over_data();
    void file_that_cannot_be_read_is_never_written_over();
    void changes_on_disk_are_seen();

    void valid_pins_data();
    void valid_pins();
    void pin_round_trip();
    void pin_uses_the_real_work_factor();
    void pin_switch_and_hash_must_agree();
    void older_pin_form_is_accepted_once_and_rewritten_data();
    void older_pin_form_is_accepted_once_and_rewritten();
    void unreadable_pin_forms_match_nothing_data();
    void unreadable_pin_forms_match_nothing();

private:
    // Goes round the store, as an edit by hand would, so the store meets content it would not
    // write itself.
    void write_file(const QByteArray &bytes) { dir_->write("settings.cfg", bytes); }
    QByteArray file() const { return dir_->read("settings.cfg"); }
    // Reads the disk at every call, so a result kept from before a change can't pass for the
    // present one.
    IniFile parsed() const { return IniFile::parse(file()); }

    // The store refers to the clock and works in the folder, so it is declared last and destroyed
    // first.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<SettingsStore> store_;
};

void TestSettingsStore::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    store_ = std::make_unique<SettingsStore>(dir_->path("settings.cfg"), *clock_, kTestWorkFactor);
    // The factor belongs to the process and not to the store. It is reset before and after each
    // test, so one that set it can't change the outcome of the next.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
}

void TestSettingsStore::cleanup()
{
    store_.reset();
    clock_.reset();
    dir_.reset();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
}

void TestSettingsStore::defaults_without_a_file()
{
    QObject window;
    // A factor other than the default shows that nothing was applied: had the default been put in
    // force, 1.0 would stand here. The answer 0.0 means that no scale is stored.
    UiScale::set_factor(1.1);
    QCOMPARE(store_->apply_saved_scale(&window), 0.0);
    QCOMPARE(UiScale::factor(), 1.1);
    QVERIFY(!store_->has_scale());
    QCOMPARE(store_->load_scale(), 1.0);
    QCOMPARE(store_->load_theme_mode(), QString("dark"));
    QVERIFY(store_->vibration_enabled());
    QVERIFY(!store_->pin_enabled());
    QCOMPARE(store_->pin_hash(), QString());
    QVERIFY(!store_->verify_pin("0000"));
    for (const QJsonObject &kind : SettingsStore::notification_kinds())
        QVERIFY(store_->notification_enabled(kind.value("key").toString()));
    QVERIFY(store_->any_notifications_enabled());
    QVERIFY(!store_->quiet_hours_enabled());
    QCOMPARE(store_->quiet_from(), QString("22:00"));
    QCOMPARE(store_->quiet_to(), QString("08:00"));
    // 23:00 is minute 1380 and lies inside the default window from 22:00 to 08:00, so the answer
    // can only come from the switch being off.
    QVERIFY(!store_->quiet_hours_active(23 * 60));
    QVERIFY(!store_->onboarding_done());
    QVERIFY(store_->maintenance_enabled());
    QVERIFY(!QFile::exists(store_->path())); // reading never makes the file
}

// Fixes the order as well as the content of the tables: the model picks a scale by its place in
// the list.
void TestSettingsStore::tables()
{
    const QList<QJsonObject> scales = SettingsStore::scale_presets();
    QCOMPARE(scales.size(), 4);
    const double values[] = {0.9, 1.0, 1.15, 1.3};
    const char *titles[] = {"Мелкий", "Обычный", "Крупный", "Очень крупный"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(scales[i].value("value").toDouble(), values[i]);
        QCOMPARE(scales[i].value("title").toString(), QString::fromUtf8(titles[i]));
    }

    const QList<QJsonObject> themes = SettingsStore::theme_presets();
    QCOMPARE(themes.size(), 3);
    QCOMPARE(themes[0], QJsonObject({{"value", "dark"}, {"title", "Тёмная"}}));
    QCOMPARE(themes[1], QJsonObject({{"value", "light"}, {"title", "Светлая"}}));
    QCOMPARE(themes[2], QJsonObject({{"value", "system"}, {"title", "Как в системе"}}));

    const QList<QJsonObject> kinds = SettingsStore::notification_kinds();
    QStringList keys;
    for (const QJsonObject &k : kinds)
        keys.append(k.value("key").toString());
    QCOMPARE(keys, QStringList({"bookings", "reminders", "chat", "materials", "news"}));
    QCOMPARE(
        kinds[1],
        QJsonObject({{"key", "reminders"}, {"title", "Напоминания о занятиях"}, {"hint", "За час и перед выездом"}}));
    QCOMPARE(SettingsStore::notification_title("chat"), QString("Чат"));
    // The key is matched exactly, and one that is not in the table is handed back as its own
    // title.
    QCOMPARE(SettingsStore::notification_title("Chat"), QString("Chat"));
    QCOMPARE(SettingsStore::notification_title("other"), QString("other"));

    // Deep copies: changing one handed out changes nothing inside.
    QList<QJsonObject> copy = SettingsStore::scale_presets();
    copy[0].insert("title", "x");
    QCOMPARE(SettingsStore::scale_presets()[0].value("title").toString(), QString("Мелкий"));
}

void TestSettingsStore::scale_normalisation_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("title");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("largest preset") << QJsonValue(1.3) << 1.3 << "Очень крупный";
    QTest::newRow("the earlier limit") << QJsonValue(1.2) << 1.2 << "Свой";
    // The title follows the normalised value: 1.31 is limited to 1.3 and so bears that preset's
    // name, not the one for an own size.
    QTest::newRow("above the limit") << QJsonValue(1.31) << 1.3 << "Очень крупный";
    QTest::newRow("far above") << QJsonValue(7) << 1.3 << "Очень крупный";
    QTest::newRow("below the limit") << QJsonValue(0.5) << 0.9 << "Мелкий";
    QTest::newRow("negative") << QJsonValue(-3) << 0.9 << "Мелкий";
    // 1.149 times 100 is 114.9, which rounds to 115 and gives the preset 1.15.
    QTest::newRow("rounded up to a preset") << QJsonValue(1.149) << 1.15 << "Крупный";
    // 1.125 is exact in binary, so 112.5 is a true half. It must go up to 113; rounding halves to
    // even would give 112.
    QTest::newRow("half rounds upward") << QJsonValue(1.125) << 1.13 << "Свой";
    // 1.005 is stored a hair below the half and lands there again once multiplied by 100.
    QTest::newRow("decimal half") << QJsonValue(1.005) << 1.01 << "Свой";
    // 114.49999 stays below the half and goes down to 114. Rounding in two steps, first to 114.5,
    // would wrongly reach 115.
    QTest::newRow("just below a half") << QJsonValue(1.1449999) << 1.14 << "Свой";
    QTest::newRow("rounded down") << QJsonValue(1.004) << 1.0 << "Обычный";
    QTest::newRow("preset") << QJsonValue(1.0) << 1.0 << "Обычный";
    // What is not finite counts as no value and gives the default 1.0, not the nearest limit.
    QTest::newRow("not a number") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << 1.0 << "Обычный";
    QTest::newRow("infinite") << QJsonValue(inf) << 1.0 << "Обычный";
    QTest::newRow("minus infinite") << QJsonValue(-inf) << 1.0 << "Обычный";
    // 1e308 is finite, but times 100 it overflows to infinity. It must still end at the upper
    // limit and not be taken for the infinite case above.
    QTest::newRow("huge") << QJsonValue(1e308) << 1.3 << "Очень крупный";
    QTest::newRow("text") << QJsonValue("abc") << 1.0 << "Обычный";
    // Text is not converted, even when it spells a number: only a JSON number counts as a scale.
    QTest::newRow("text of a number") << QJsonValue("1.1") << 1.0 << "Обычный";
    QTest::newRow("flag") << QJsonValue(true) << 1.0 << "Обычный";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 1.0 << "Обычный";
}

void TestSettingsStore::scale_normalisation()
{
    QFETCH(QJsonValue, value);
    QFETCH(double, scale);
    QFETCH(QString, title);
    QCOMPARE(SettingsStore::scale_of(value), scale);
    QCOMPARE(SettingsStore::scale_title(value), title);

    // Applying sets the kit's factor only for a window, storing writes the normalised value.
    QCOMPARE(SettingsStore::apply_scale(nullptr, value), scale);
    QCOMPARE(UiScale::factor(), 1.0);
    QObject window;
    QCOMPARE(SettingsStore::apply_scale(&window, value), scale);
    QCOMPARE(UiScale::factor(), scale);
    // The answer, the key in the file and the value read back must agree, so a caller may go on
    // with the answer without loading it again.
    QCOMPARE(store_->save_scale(value), scale);
    QCOMPARE(parsed().value("ui", "scale"), QJsonValue(scale));
    QCOMPARE(store_->load_scale(), scale);
}

void TestSettingsStore::stored_scale_data()
{
    // A key with an unusable value still counts as stored: it loads and applies as 1.0. With no
    // key, loading gives 1.0 as well, but applying answers 0.0 and changes nothing.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("has_scale");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<double>("applied");
    QTest::newRow("written by the app") << QByteArray("scale=1.15") << true << 1.15 << 1.15;
    QTest::newRow("a half, written by hand") << QByteArray("scale=1.005") << true << 1.01 << 1.01;
    QTest::newRow("written before the range grew") << QByteArray("scale=1.2") << true << 1.2 << 1.2;
    QTest::newRow("outside the limits") << QByteArray("scale=7") << true << 1.3 << 1.3;
    QTest::newRow("whole number") << QByteArray("scale=1") << true << 1.0 << 1.0;
    QTest::newRow("text") << QByteArray("scale=\"abc\"") << true << 1.0 << 1.0;
    QTest::newRow("null") << QByteArray("scale=null") << true << 1.0 << 1.0;
    QTest::newRow("a record") << QByteArray("scale={\"v\":1.1}") << true << 1.0 << 1.0;
    // NaN is no literal the file format knows, so the line reads as if the key were absent, unlike
    // null or quoted text.
    QTest::newRow("not a literal") << QByteArray("scale=NaN") << false << 1.0 << 0.0;
    QTest::newRow("absent") << QByteArray("theme=\"light\"") << false << 1.0 << 0.0;
}

void TestSettingsStore::stored_scale()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, has_scale);
    QFETCH(double, loaded);
    QFETCH(double, applied);
    write_file("[ui]\n" + line + "\n");
    QObject window;
    // None of the rows leads to 1.05, so finding it afterwards proves that the factor was left
    // alone.
    UiScale::set_factor(1.05);
    QCOMPARE(store_->has_scale(), has_scale);
    QCOMPARE(store_->load_scale(), loaded);
    QCOMPARE(store_->apply_saved_scale(&window), applied);
    QCOMPARE(UiScale::factor(), has_scale ? applied : 1.05);
}

void TestSettingsStore::theme_normalisation_data()
{
    // clang-format off
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("title");
    QTest::newRow("dark") << "dark" << "dark" << "Тёмная";
    QTest::newRow("capitals and spaces") << "  Light " << "light" << "Светлая";
    QTest::newRow("system in capitals") << "SYSTEM" << "system" << "Как в системе";
    QTest::newRow("another word") << "blue" << "dark" << "Тёмная";
    QTest::newRow("empty") << "" << "dark" << "Тёмная";
    // Only the blanks at the ends are trimmed. One inside makes an unknown word, and unknown words
    // mean the dark theme.
    QTest::newRow("inner space") << "li ght" << "dark" << "Тёмная";
    // clang-format on
}

void TestSettingsStore::theme_normalisation()
{
    QFETCH(QString, mode);
    QFETCH(QString, theme);
    QFETCH(QString, title);
    QCOMPARE(SettingsStore::theme_of(mode), theme);
    QCOMPARE(SettingsStore::theme_title(mode), title);

    // A mode stored by hand reads through the same rule; the app stores it normalised.
    IniFile file;
    // The mode goes into the file as typed, past the store, so that load_theme_mode() has to
    // normalise it on its own.
    file.set_value("ui", "theme", mode);
    QCOMPARE(IniStore::save(store_->path(), file), QFileDevice::NoError);
    QCOMPARE(store_->load_theme_mode(), theme);
    QCOMPARE(store_->save_theme_mode(mode), theme);
    QCOMPARE(parsed().value("ui", "theme"), QJsonValue(theme));
}

void TestSettingsStore::time_normalisation_data()
{
    // clang-format off
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("time");
    const QString fb = "12:34"; // the fallback of every row
    QTest::newRow("padded") << "7:5" << "07:05";
    // Hour and minute are limited separately: 25 becomes 23 and 70 becomes 59. Nothing is carried
    // from the minutes to the hour.
    QTest::newRow("limited") << "25:70" << "23:59";
    QTest::newRow("limited minute") << "25:99" << "23:59";
    QTest::newRow("white space around") << " 09:30 " << "09:30";
    QTest::newRow("midnight") << "00:00" << "00:00";
    // The number of digits doesn't matter, only their value: 0007 is 7 and 0030 is 30.
    QTest::newRow("leading zeros") << "0007:0030" << "07:30";
    // Twenty nines don't fit a 64-bit integer. The hour is still made of digits, so it must end at
    // the limit of 23 and not at the fallback.
    QTest::newRow("endless digits") << "99999999999999999999:5" << "23:05";
    QTest::newRow("one part") << "9" << fb;
    QTest::newRow("three parts") << "1:2:3" << fb;
    QTest::newRow("empty hour") << ":30" << fb;
    QTest::newRow("empty minute") << "10:" << fb;
    // A sign is not a digit, so the whole text is malformed and gives the fallback. It is not
    // limited to 00:00 as a negative number would be.
    QTest::newRow("minus sign") << "-1:00" << fb;
    QTest::newRow("plus sign") << "+1:00" << fb;
    QTest::newRow("inner space") << "1 :00" << fb;
    QTest::newRow("letters") << "ab:cd" << fb;
    // These are digits to Unicode, but only 0 to 9 count in a time.
    QTest::newRow("other digits") << QString::fromUtf8("٣:٠٠") << fb;
    QTest::newRow("a word") << "полночь" << fb;
    QTest::newRow("empty") << "" << fb;
    // clang-format on
}

void TestSettingsStore::time_normalisation()
{
    QFETCH(QString, value);
    QFETCH(QString, time);
    QCOMPARE(SettingsStore::time_of(value, "12:34"), time);
    const QString plain = SettingsStore::time_of(value);
    // Without a fallback of its own a malformed text reads as midnight. No row normalises to a
    // genuine 12:34, so that text marks the malformed ones.
    QCOMPARE(plain, time == "12:34" ? QString("00:00") : time);
    // Counts on the padded form, with two digits before the colon and two after it: "07:05" gives
    // 7 * 60 + 5 = 425.
    QCOMPARE(SettingsStore::minutes_of(value), plain.left(2).toInt() * 60 + plain.mid(3).toInt());
}

void TestSettingsStore::minutes_and_times()
{
    // Minutes outside the day are limited to 0 and 1439 and don't wrap round. The two ends of int
    // show that the limiting itself doesn't overflow.
    const QList<std::pair<int, QString>> rows = {
        {0, "00:00"},
        {65, "01:05"},
        {1439, "23:59"},
        {-5, "00:00"},
        {5000, "23:59"},
        {std::numeric_limits<int>::min(), "00:00"},
        {std::numeric_limits<int>::max(), "23:59"},
    };
    for (const auto &[minutes, text] : rows)
        QCOMPARE(SettingsStore::time_from_minutes(minutes), text);
    QCOMPARE(SettingsStore::minutes_of("23:59"), 1439);
    QCOMPARE(SettingsStore::minutes_of("abc"), 0);
}

// The start minute belongs to the window and the end minute doesn't. A start later than the end
// means a window over midnight: from 23:00 to 07:00 it holds at 23:00 and at 06:59, but not at
// 07:00.
void TestSettingsStore::quiet_window_data()
{
    // clang-format off
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("active");
    QTest::newRow("over midnight, late evening") << "23:00" << "07:00" << "23:30" << true;
    QTest::newRow("over midnight, night") << "23:00" << "07:00" << "02:00" << true;
    QTest::newRow("over midnight, last minute") << "23:00" << "07:00" << "06:59" << true;
    QTest::newRow("over midnight, end minute") << "23:00" << "07:00" << "07:00" << false;
    QTest::newRow("over midnight, noon") << "23:00" << "07:00" << "12:00" << false;
    QTest::newRow("over midnight, start minute") << "23:00" << "07:00" << "23:00" << true;
    QTest::newRow("daytime, inside") << "09:00" << "18:00" << "10:00" << true;
    QTest::newRow("daytime, outside") << "09:00" << "18:00" << "20:00" << false;
    QTest::newRow("daytime, start minute") << "09:00" << "18:00" << "09:00" << true;
    QTest::newRow("daytime, end minute") << "09:00" << "18:00" << "18:00" << false;
    // Equal ends make an empty window and not a whole day of silence.
    QTest::newRow("start equals end") << "10:00" << "10:00" << "10:00" << false;
    // "x" reads as 00:00, so the window runs from 00:00 to 06:00 and 05:00 is inside.
    QTest::newRow("malformed ends read as midnight") << "x" << "06:00" << "05:00" << true;
    // clang-format on
}

void TestSettingsStore::quiet_window()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, now);
    QFETCH(bool, active);
    // The switch is off in every row, since the file is absent: this method judges the times alone
    // and leaves the switch to quiet_hours_active().
    QCOMPARE(store_->quiet_active_at(from, to, SettingsStore::minutes_of(now)), active);
}

void TestSettingsStore::quiet_hours_follow_the_switch_and_the_local_clock()
{
    const QDate day(2027, 3, 10);
    // The time is given as local and turned into UTC for the clock, so the test holds in whatever
    // time zone the machine is set to.
    clock_->set_utc(QDateTime(day, QTime(10, 30), Qt::LocalTime).toUTC());
    QCOMPARE(store_->local_now_minutes(), 10 * 60 + 30);

    store_->save_quiet_hours("10:00", "11:00");
    QVERIFY(!store_->quiet_hours_active()); // switched off: never, whatever the times
    QVERIFY(!store_->quiet_hours_active(10 * 60));
    QVERIFY(store_->set_quiet_hours_enabled(true));
    QVERIFY(store_->quiet_hours_active()); // now by the device's local time
    // With no minute given, the clock's local time is used; it stands at 10:30, inside the window.
    QVERIFY(store_->quiet_active_at("10:00", "11:00"));
    QVERIFY(!store_->quiet_hours_active(12 * 60));
    // 11:00 is the end minute, so quiet hours are already over although the switch is still on.
    clock_->set_utc(QDateTime(day, QTime(11, 0), Qt::LocalTime).toUTC());
    QVERIFY(!store_->quiet_hours_active());
    // The setter answers the value now set, so false here means switched off and not a failure.
    QVERIFY(!store_->set_quiet_hours_enabled(false));
    QVERIFY(!store_->quiet_hours_enabled());
}

void TestSettingsStore::quiet_hours_silence_toasts_but_not_counting()
{
    // The end minute is outside, so this window silences every minute of the day but the last one,
    // 1439.
    store_->save_quiet_hours("00:00", "23:59");
    store_->set_quiet_hours_enabled(true);
    for (int minute : {0, 1, 720, 1438})
        QVERIFY2(!store_->toast_allowed("chat_message", "", minute), qPrintable(QString::number(minute)));
    QVERIFY(store_->toast_allowed("chat_message", "", 1439));
    // The check for counting looks at the category and not at the hours; just the two toast checks
    // are held back by the quiet window.
    QVERIFY(store_->notification_allowed("chat_message"));
    QVERIFY(store_->notification_allowed_for_data(QJsonObject{{"kind", "chat_message"}}));
    QVERIFY(!store_->toast_allowed_for_data(QJsonObject{{"kind", "chat_message"}}, 600));
}

void TestSettingsStore::save_quiet_hours_normalises_both_data()
{
    // clang-format off
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("stored_from");
    QTest::addColumn<QString>("stored_to");
    QTest::newRow("padded and a word") << "7:5" << "no time" << "07:05" << "08:00";
    // "-1:00" is malformed and takes the start's own default, 22:00. "24:00" is well-formed, so
    // its hour is merely limited to 23 and gives 23:00.
    QTest::newRow("sign and past the day") << "-1:00" << "24:00" << "22:00" << "23:00";
    QTest::newRow("as they are") << "21:30" << "06:30" << "21:30" << "06:30";
    // clang-format on
}

void TestSettingsStore::save_quiet_hours_normalises_both()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, stored_from);
    QFETCH(QString, stored_to);
    // The answer is the pair as stored, the start first. It is checked against the file and the
    // getters below, so the two ends can't be swapped unseen.
    const auto saved = store_->save_quiet_hours(from, to);
    QCOMPARE(saved.first, stored_from);
    QCOMPARE(saved.second, stored_to);
    QCOMPARE(parsed().value("notifications", "quiet_from"), QJsonValue(stored_from));
    QCOMPARE(parsed().value("notifications", "quiet_to"), QJsonValue(stored_to));
    QCOMPARE(store_->quiet_from(), stored_from);
    QCOMPARE(store_->quiet_to(), stored_to);
}

void TestSettingsStore::notification_category_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("category");
    QTest::newRow("booking kind") << "slot_booked" << "" << "bookings";
    QTest::newRow("kind in capitals") << "SLOT_BOOKED" << "" << "bookings";
    QTest::newRow("kind with spaces") << "  cancel_declined " << "" << "bookings";
    QTest::newRow("reminder") << "lesson_reminder" << "" << "reminders";
    QTest::newRow("chat") << "chat_message" << "" << "chat";
    QTest::newRow("material") << "schedule_updated" << "" << "materials";
    QTest::newRow("news") << "broadcast" << "" << "news";
    // The type has words of its own: "reminder" is known as a type, while the matching kind is
    // "lesson_reminder". It is folded to lower case as the kind is.
    QTest::newRow("type when the kind is empty") << "" << "Reminder" << "reminders";
    // The type is asked when the kind is filled but unknown, not just when it is empty. A known
    // kind wins, as the next row shows.
    QTest::newRow("type when the kind is unknown") << "something" << "chat" << "chat";
    QTest::newRow("kind before type") << "chat_message" << "broadcast" << "chat";
    // A message with neither word falls under news. One with an unknown word has no category at
    // all, which the rows below give as an empty text.
    QTest::newRow("neither") << "" << "" << "news";
    QTest::newRow("white space only") << "  " << " " << "news";
    QTest::newRow("unknown kind") << "promo" << "" << "";
    QTest::newRow("unknown both") << "promo" << "other" << "";
    QTest::newRow("category name is no kind") << "bookings" << "" << "";
    // clang-format on
}

void TestSettingsStore::notification_category()
{
    QFETCH(QString, kind);
    QFETCH(QString, type);
    QFETCH(QString, category);
    QCOMPARE(SettingsStore::notification_category(kind, type), category);
}

void TestSettingsStore::category_switches()
{
    QCOMPARE(store_->set_notification_enabled("chat", false), false);
    // Only the changed key is written. Had the setter written the other categories with their
    // present values, they would appear in this list.
    QCOMPARE(parsed().keys("notifications"), QStringList({"chat"})); // the others stay absent, still on
    QCOMPARE(parsed().value("notifications", "chat"), QJsonValue(false));
    QVERIFY(!store_->notification_enabled("chat"));
    QVERIFY(!store_->notification_enabled("  chat "));
    QVERIFY(store_->notification_enabled("Chat")); // keys are not folded to lower case
    QVERIFY(store_->notification_enabled("bookings"));
    QVERIFY(!store_->toast_allowed("chat_message", "", 600));
    QVERIFY(store_->toast_allowed("slot_booked", "", 600));
    // Unlike the category keys above, kinds are folded to lower case, so this one finds the chat
    // category, which is off.
    QVERIFY(!store_->notification_allowed("CHAT_MESSAGE"));

    // An empty key writes nothing and answers true.
    const QByteArray before = file();
    QVERIFY(store_->set_notification_enabled("   ", false));
    QVERIFY(store_->notification_enabled(""));
    QCOMPARE(file(), before);

    // Any other key is kept, though only the five categories count.
    QCOMPARE(store_->set_notification_enabled(" promo ", false), false);
    QVERIFY(!store_->notification_enabled("promo"));

    for (const QJsonObject &kind : SettingsStore::notification_kinds())
        store_->set_notification_enabled(kind.value("key").toString(), false);
    QVERIFY(!store_->any_notifications_enabled());
    // The key "promo" was switched off above, but that plays no part: the kind has no category, so
    // no switch is asked.
    QVERIFY(store_->notification_allowed("promo")); // outside the table: always allowed
    QVERIFY(!store_->notification_allowed("")); // no kind, no type: news
    QVERIFY(store_->set_notification_enabled("materials", true));
    // One category switched on again is enough for the answer to turn.
    QVERIFY(store_->any_notifications_enabled());
}

void TestSettingsStore::notification_records_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("allowed");
    // The chat and news categories are off in every row.
    QTest::newRow("kind") << QJsonValue(QJsonObject{{"kind", "chat_message"}}) << false;
    QTest::newRow("type") << QJsonValue(QJsonObject{{"type", "chat"}}) << false;
    QTest::newRow("other category") << QJsonValue(QJsonObject{{"kind", "slot_booked"}}) << true;
    QTest::newRow("neither is news") << QJsonValue(QJsonObject{{"id", 5}}) << false;
    // A number counts as a kind that is outside the table, and such kinds are allowed. Null and a
    // record count as no kind, so those rows fall under news, which is off.
    QTest::newRow("kind is a number") << QJsonValue(QJsonObject{{"kind", 5}}) << true;
    QTest::newRow("kind is null") << QJsonValue(QJsonObject{{"kind", QJsonValue::Null}}) << false;
    QTest::newRow("kind is a record") << QJsonValue(QJsonObject{{"kind", QJsonObject{{"a", 1}}}}) << false;
    // Anything that is not a record carries neither kind nor type and is judged as news, even when
    // its text would be a known kind.
    QTest::newRow("a list") << QJsonValue(QJsonArray{"chat_message"}) << false;
    QTest::newRow("a text") << QJsonValue("chat_message") << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
}

void TestSettingsStore::notification_records()
{
    QFETCH(QJsonValue, data);
    QFETCH(bool, allowed);
    store_->set_notification_enabled("chat", false);
    store_->set_notification_enabled("news", false);
    QCOMPARE(store_->notification_allowed_for_data(data), allowed);
    // Quiet hours are off, so minute 600 holds nothing back and both checks must agree.
    QCOMPARE(store_->toast_allowed_for_data(data, 600), allowed);
}

void TestSettingsStore::plain_switches_round_trip()
{
    QCOMPARE(store_->save_vibration(false), false);
    QVERIFY(!store_->vibration_enabled());
    // Called without an argument the setter means done.
    QCOMPARE(store_->set_onboarding_done(), true);
    QVERIFY(store_->onboarding_done());
    store_->reset_onboarding();
    QVERIFY(!store_->onboarding_done());
    QCOMPARE(store_->set_maintenance_enabled(false), false);
    QVERIFY(!store_->maintenance_enabled());

    const IniFile file = parsed();
    QCOMPARE(file.value("ui", "vibration"), QJsonValue(false));
    // Starting the tour again writes false; it does not remove the key.
    QCOMPARE(file.value("onboarding", "done"), QJsonValue(false));
    QCOMPARE(file.value("maintenance", "enabled"), QJsonValue(false));
}

void TestSettingsStore::wrong_types_in_every_key_read_as_defaults()
{
    // Every key holds a value of a type it should not have. 0 and "false" are not taken for false,
    // nor 1 and "true" for true, so switches that are on by default stay on and the others stay
    // off.
    write_file("[ui]\nscale=\"abc\"\ntheme=5\nvibration=\"no\"\n"
               "[security]\npin_enabled=\"true\"\npin_hash=1234\n"
               "[notifications]\nbookings=0\nreminders=\"false\"\nchat=null\nmaterials=[]\nnews={}\n"
               "quiet_enabled=1\nquiet_from=2200\nquiet_to=[\"08:00\"]\n"
               "[onboarding]\ndone=\"yes\"\n"
               "[maintenance]\nenabled=0\n");
    QObject window;
    QCOMPARE(store_->load_scale(), 1.0);
    // The answer is 1.0 and not 0.0, because the key is there even though its value can't be used.
    QCOMPARE(store_->apply_saved_scale(&window), 1.0);
    QCOMPARE(store_->load_theme_mode(), QString("dark"));
    QVERIFY(store_->vibration_enabled());
    QVERIFY(!store_->pin_enabled());
    QCOMPARE(store_->pin_hash(), QString());
    QVERIFY(!store_->verify_pin("1234"));
    for (const QJsonObject &kind : SettingsStore::notification_kinds())
        QVERIFY(store_->notification_enabled(kind.value("key").toString()));
    QVERIFY(!store_->quiet_hours_enabled());
    QCOMPARE(store_->quiet_from(), QString("22:00"));
    QCOMPARE(store_->quiet_to(), QString("08:00"));
    QVERIFY(!store_->onboarding_done());
    QVERIFY(store_->maintenance_enabled());

    // A well-formed value written over one of them replaces it and leaves the rest as it was.
    store_->save_theme_mode("light");
    const IniFile file = parsed();
    QCOMPARE(file.value("ui", "theme"), QJsonValue("light"));
    QCOMPARE(file.value("ui", "vibration"), QJsonValue("no"));
    // The bad number is still in the file after the write: the store reads it as the default but
    // does not repair what it was not asked to change.
    QCOMPARE(file.value("notifications", "quiet_from"), QJsonValue(2200));
}

void TestSettingsStore::writes_keep_the_server_section_and_unknown_keys()
{
    FakeSystemServices system;
    const QByteArray server =
        "[server]\napi_base_url=\"http://127.0.0.1:8000\"\nws_url=\"ws://127.0.0.1:8000/chat/ws\"\n";
    // Holds unknown keys inside sections the store writes to, and a section it doesn't know. Both
    // kinds would be lost if the file were rebuilt from the known settings.
    write_file(server + "\n[ui]\nfont=\"serif\"\n\n[notifications]\nlegacy_sound=true\n\n[extra]\nnote=\"оставить\"\n");

    // Runs through the store's setters one after another, since each rewrites the file and could
    // drop what it doesn't know.
    store_->save_scale(1.1);
    store_->save_theme_mode("system");
    store_->save_vibration(false);
    QVERIFY(store_->set_pin("1357"));
    store_->set_notification_enabled("news", false);
    store_->set_quiet_hours_enabled(true);
    store_->save_quiet_hours("23:00", "07:00");
    store_->set_onboarding_done(true);
    store_->set_maintenance_enabled(false);

    IniFile file = parsed();
    QCOMPARE(file.value("server", "api_base_url"), QJsonValue("http://127.0.0.1:8000"));
    QCOMPARE(file.value("server", "ws_url"), QJsonValue("ws://127.0.0.1:8000/chat/ws"));
    QCOMPARE(file.value("ui", "font"), QJsonValue("serif"));
    QCOMPARE(file.value("notifications", "legacy_sound"), QJsonValue(true));
    QCOMPARE(file.value("extra", "note"), QJsonValue("оставить"));
    QVERIFY(file.value("security", "pin_hash").toString().startsWith(SettingsStore::PIN_SCHEME + "$"));

    // The two writers of the file keep each other's keys, in either order.
    Config config(dir_->folder(), system);
    QCOMPARE(config.api_base_url(), QString("http://127.0.0.1:8000"));
    config.save_overrides("http://127.0.0.1:8001", "");
    file = parsed();
    QCOMPARE(file.value("ui", "scale"), QJsonValue(1.1));
    QCOMPARE(file.value("ui", "theme"), QJsonValue("system"));
    QVERIFY(store_->pin_enabled());
    QVERIFY(store_->verify_pin("1357"));
    // Now the store writes after Config. The address must be the new one ending in 8001; an older
    // copy kept by the store would bring 8000 back.
    store_->disable_pin();
    QCOMPARE(parsed().value("server", "api_base_url"), QJsonValue("http://127.0.0.1:8001"));
}

void TestSettingsStore::failed_write_keeps_the_old_file_and_the_values()
{
    write_file("[server]\napi_base_url=\"http://127.0.0.1:8000\"\n");
    const QByteArray before = file();
    {
        // The limit equals the present size, so a write that adds a key no longer fits and fails
        // midway. It holds for this block alone.
        FileSizeLimit limit(rlim_t(before.size()));
        const QRegularExpression warning(QString::fromUtf8(kWarning));

        // The expected warning has to be announced before the call that causes it, and a test
        // function fails if it never comes. One announcement covers one message, hence the
        // repeats.
        QTest::ignoreMessage(QtWarningMsg, warning);
        QCOMPARE(store_->save_theme_mode("Light"), QString("light")); // the value it would have stored
        QTest::ignoreMessage(QtWarningMsg, warning);
        // The limited value is answered even though it was not stored, so the running app can
        // still use the size.
        QCOMPARE(store_->save_scale(1.4), 1.3);
        // The app must not believe itself locked when the PIN never reached the file.
        QTest::ignoreMessage(QtWarningMsg, warning);
        QVERIFY(!store_->set_pin("2580"));
        QCOMPARE(file(), before);
    }
    // Asked again with the limit gone: the values come from the file, so nothing of the failed
    // changes may have stayed in memory.
    QVERIFY(!store_->pin_enabled());
    QCOMPARE(store_->load_theme_mode(), QString("dark"));
    QCOMPARE(dir_->read("settings.cfg"), before);
    // A part-written file left beside the real one would show in this list.
    QCOMPARE(QDir(dir_->folder().root()).entryList(QDir::Files), QStringList({"settings.cfg"})); // no leftovers

    // A folder where the file should be: nothing to read, nothing written, no crash.
    SettingsStore blocked(dir_->path("settings.cfg") + "/settings.cfg", *clock_, kTestWorkFactor);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString::fromUtf8(kWarning)));
    QVERIFY(!blocked.set_pin("2580"));
    QVERIFY(!blocked.pin_enabled());
    QCOMPARE(file(), before);
}

// Each row sets up a file that is there but can't be used. That differs from an absent file:
// defaults are read in both cases, but here writing must be refused, or the user's settings would
// be replaced by the defaults.
void TestSettingsStore::file_that_cannot_be_read_is_never_written_over_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("warning");
    const QString unreadable = "^Не удалось прочитать локальные настройки: .*";
    QTest::newRow("a folder in its place") << "folder" << unreadable;
    QTest::newRow("a link that loops") << "loop" << unreadable;
    QTest::newRow("larger than the limit") << "large" << "^Файл локальных настроек больше 4194304 байт: .*";
    // clang-format on
}

void TestSettingsStore::file_that_cannot_be_read_is_never_written_over()
{
    QFETCH(QString, kind);
    QFETCH(QString, warning);
    const QString path = dir_->path("settings.cfg");
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "loop") {
        // The link points at itself, so the system gives up following it, and every attempt to
        // open the path fails.
        QVERIFY(QFile::link(path, path));
    } else {
        // A second store writes the good settings, so store_ first meets the file when it is
        // already too large.
        SettingsStore writer(path, *clock_, kTestWorkFactor);
        QVERIFY(writer.set_pin("2580"));
        QCOMPARE(writer.save_theme_mode("light"), QString("light"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::Append));
        // The padding alone is longer than the limit, so the file goes over it whatever the
        // settings before it take up.
        const QByteArray padding = "[padding]\n" + QByteArray(SettingsStore::MAX_FILE_BYTES, '#') + "\n";
        QCOMPARE(out.write(padding), qint64(padding.size()));
    }
    const QFileInfo before(path);
    const QByteArray bytes_before = kind == "large" ? file() : QByteArray();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // The file holds a PIN in the "large" row, yet none may be reported, since nothing of such a
    // file is used.
    QVERIFY(!store_->pin_enabled()); // the defaults for this run
    QCOMPARE(store_->load_theme_mode(), QString("dark"));
    const QRegularExpression refused("^Локальные настройки не сохранены: .*");
    QTest::ignoreMessage(QtWarningMsg, refused);
    // Answers false, so the caller learns that no PIN was set. The theme setter below gives no
    // such sign, and its value must simply not show up afterwards.
    QVERIFY(!store_->set_pin("1111"));
    QTest::ignoreMessage(QtWarningMsg, refused);
    store_->save_theme_mode("system");
    QCOMPARE(store_->load_theme_mode(), QString("dark"));

    const QFileInfo after(path);
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    if (kind == "large")
        QCOMPARE(file(), bytes_before);
}

void TestSettingsStore::changes_on_disk_are_seen()
{
    // Config writes the same file through its own store: each query sees the file as it is.
    QCOMPARE(store_->load_theme_mode(), QString("dark"));
    IniFile other;
    other.set_value("ui", "theme", "light");
    QCOMPARE(IniStore::save(dir_->path("settings.cfg"), other), QFileDevice::NoError);
    QCOMPARE(store_->load_theme_mode(), QString("light"));
    other.set_value("ui", "theme", "system");
    // A second change straight after the first. An answer kept from the query in between would
    // show here as "light".
    QCOMPARE(IniStore::save(dir_->path("settings.cfg"), other), QFileDevice::NoError);
    QCOMPARE(store_->load_theme_mode(), QString("system"));
    // And a change of this store keeps what the other one wrote.
    other.set_value("server", "api_base_url", "http://127.0.0.1:8001");
    QCOMPARE(IniStore::save(dir_->path("settings.cfg"), other), QFileDevice::NoError);
    // The store has to load the file, change its one key and write the whole back. Working from an
    // older copy would drop the address and the theme.
    store_->save_vibration(false);
    QCOMPARE(parsed().value("server", "api_base_url"), QJsonValue("http://127.0.0.1:8001"));
    QCOMPARE(parsed().value("ui", "theme"), QJsonValue("system"));
    // With the file gone the store returns to the defaults and does not go on with the last values
    // it read.
    QFile::remove(dir_->path("settings.cfg"));
    QCOMPARE(store_->load_theme_mode(), QString("dark"));
}

void TestSettingsStore::valid_pins_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("valid");
    QTest::newRow("four digits") << "1234" << true;
    // Blanks at the ends are trimmed before the four digits are counted; one in the middle makes
    // the PIN invalid.
    QTest::newRow("between spaces") << "  0000 " << true;
    QTest::newRow("a letter among four") << "12a4" << false;
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("five digits") << "12345" << false;
    QTest::newRow("inner space") << "12 4" << false;
    // Unicode calls these digits, but only 0 to 9 are accepted, here and in the full-width row.
    QTest::newRow("other digits") << QString::fromUtf8("١٢٣٤") << false;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２３４") << false;
    // Four characters that would convert to a number. Each character must be a digit, so the sign
    // rules it out.
    QTest::newRow("sign") << "-123" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSettingsStore::valid_pins()
{
    QFETCH(QString, pin);
    QFETCH(bool, valid);
    QCOMPARE(SettingsStore::is_valid_pin(pin), valid);
    QCOMPARE(store_->set_pin(pin), valid);
    QCOMPARE(QFile::exists(store_->path()), valid); // an invalid PIN writes nothing
    QCOMPARE(store_->pin_enabled(), valid);
    if (valid) {
        // Setting and checking trim alike, so a PIN typed with or without blanks around it opens
        // the lock either way.
        QVERIFY(store_->verify_pin(pin.trimmed()));
        QVERIFY(store_->verify_pin(" " + pin + " "));
    }
}

void TestSettingsStore::pin_round_trip()
{
    QVERIFY(store_->set_pin(" 4321 "));
    QVERIFY(store_->pin_enabled());
    QCOMPARE(parsed().value("security", "pin_enabled"), QJsonValue(true));
    const QString stored = store_->pin_hash();
    // The stored form has four parts joined by a dollar sign: scheme, work factor, salt and key,
    // the last two in Base64.
    const QStringList parts = stored.split('$');
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], SettingsStore::PIN_SCHEME);
    QCOMPARE(parts[1], QString::number(kTestWorkFactor));
    QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), SettingsStore::PIN_SALT_BYTES);
    QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), SettingsStore::PIN_KEY_BYTES);
    QVERIFY(!stored.contains("4321"));

    QVERIFY(store_->verify_pin("4321"));
    // "43210" and "4321x" begin with the right PIN, so a check that compared only the first four
    // characters would fail here.
    for (const char *wrong : {"4320", "1234", "0000", "43210", "", "4321x"})
        QVERIFY2(!store_->verify_pin(wrong), wrong);
    QCOMPARE(store_->pin_hash(), stored); // checking changes nothing

    // Each setting draws a fresh salt.
    QVERIFY(store_->set_pin("4321"));
    // The same PIN gives another stored form because of the new salt, so equal PINs can't be told
    // from the file.
    QVERIFY(store_->pin_hash() != stored);
    QVERIFY(store_->verify_pin("4321"));

    store_->disable_pin();
    QVERIFY(!store_->pin_enabled());
    // Turning off empties the stored form and doesn't just move the switch, so switching
    // pin_enabled on by hand doesn't bring the old PIN back.
    QCOMPARE(parsed().value("security", "pin_hash"), QJsonValue(""));
    QCOMPARE(parsed().value("security", "pin_enabled"), QJsonValue(false));
    QVERIFY(!store_->verify_pin("4321"));
}

void TestSettingsStore::pin_uses_the_real_work_factor()
{
    // Built without the third argument, so the store's own default work factor is in use.
    SettingsStore store(store_->path(), *clock_);
    QVERIFY(store.set_pin("9753"));
    QCOMPARE(store.pin_hash().split('$').value(1), QString::number(SettingsStore::PIN_WORK_FACTOR));
    QVERIFY(store.verify_pin("9753"));
    // The stored form carries its own work factor, so a store set up otherwise still checks it.
    QVERIFY(store_->verify_pin("9753"));
    QVERIFY(!store_->verify_pin("9754"));
}

void TestSettingsStore::pin_switch_and_hash_must_agree()
{
    // The switch is on, but a stored form of blanks counts as none. The app must not lock itself
    // when no PIN could open it.
    write_file("[security]\npin_enabled=true\npin_hash=\"   \"\n");
    QVERIFY(!store_->pin_enabled());
    QVERIFY(!store_->verify_pin(""));

    QVERIFY(store_->set_pin("1111"));
    IniFile file = parsed();
    // The other way round: a good form with the switch off. Even the right PIN is then refused,
    // since no PIN is in force.
    file.set_value("security", "pin_enabled", false);
    QCOMPARE(IniStore::save(store_->path(), file), QFileDevice::NoError);
    QVERIFY(!store_->pin_enabled());
    QVERIFY(!store_->verify_pin("1111"));
    QVERIFY(!store_->verify_pin("2222"));

    // White space around the stored form is not part of it.
    const QString form = store_->pin_hash();
    file.set_value("security", "pin_enabled", true);
    file.set_value("security", "pin_hash", "  " + form + "\t");
    QCOMPARE(IniStore::save(store_->path(), file), QFileDevice::NoError);
    QCOMPARE(store_->pin_hash(), form);
    QVERIFY(store_->verify_pin("1111"));
}

void TestSettingsStore::older_pin_form_is_accepted_once_and_rewritten_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("lower-case hex") << older_pin_form("2468");
    // Hex digits count the same in either case, so the comparison must not depend on it.
    QTest::newRow("upper-case hex") << older_pin_form("2468").toUpper();
    QTest::newRow("with white space") << " " + older_pin_form("2468") + " ";
}

void TestSettingsStore::older_pin_form_is_accepted_once_and_rewritten()
{
    QFETCH(QString, stored);
    IniFile file;
    file.set_value("security", "pin_enabled", true);
    file.set_value("security", "pin_hash", stored);
    // Rewriting the PIN touches the whole file, and this foreign key shows that the rest survives.
    file.set_value("extra", "keep", 1);
    QCOMPARE(IniStore::save(store_->path(), file), QFileDevice::NoError);
    // The local variable hides the method of the same name, hence this->.
    const QByteArray before = this->file();

    QVERIFY(!store_->verify_pin("1111"));
    QVERIFY(!store_->verify_pin("2469"));
    QCOMPARE(this->file(), before); // a wrong PIN leaves the older form as it was

    // Only a right PIN can be turned into the new form, because the old hash doesn't give the PIN
    // back. The check therefore also writes: it hashes the typed PIN anew and replaces the form.
    QVERIFY(store_->verify_pin(" 2468 "));
    const QString rewritten = store_->pin_hash();
    QVERIFY(rewritten.startsWith(SettingsStore::PIN_SCHEME + "$"));
    QVERIFY(store_->pin_enabled());
    QCOMPARE(parsed().value("extra", "keep"), QJsonValue(1));
    QVERIFY(store_->verify_pin("2468"));
    QVERIFY(!store_->verify_pin("2469"));
    QCOMPARE(store_->pin_hash(), rewritten); // rewritten once, not at every check
}

void TestSettingsStore::unreadable_pin_forms_match_nothing_data()
{
    // Each row spoils a form made for the PIN 8642 in one way.
    QTest::addColumn<QString>("spoil");
    // The hex rows stand one digit short, one too long or with one wrong character: an older form
    // is exactly 64 hex digits, and near misses must not be taken for it.
    QTest::newRow("not a form at all") << "garbage";
    QTest::newRow("63 hex digits") << "hex63";
    QTest::newRow("65 hex digits") << "hex65";
    QTest::newRow("64 characters, not all hex") << "hex64z";
    QTest::newRow("other scheme") << "scheme";
    QTest::newRow("work factor not a number") << "factor_text";
    QTest::newRow("work factor zero") << "factor_zero";
    // The work factor comes from the file and sets how long a check takes. Without an upper bound,
    // two billion rounds would hold up the lock screen.
    QTest::newRow("work factor that would stall the lock") << "factor_huge";
    QTest::newRow("salt not Base64") << "salt_text";
    QTest::newRow("salt too short") << "salt_short";
    QTest::newRow("key cut short") << "key_short";
    QTest::newRow("missing part") << "three_parts";
    QTest::newRow("extra part") << "five_parts";
}

void TestSettingsStore::unreadable_pin_forms_match_nothing()
{
    QFETCH(QString, spoil);
    // Starts from a form that works, so the one spoiled part is the reason for the refusal. The
    // hex rows replace the whole form with a spoiled older one.
    QVERIFY(store_->set_pin("8642"));
    QStringList parts = store_->pin_hash().split('$');
    const QString hex = older_pin_form("8642");
    QString stored;
    if (spoil == "garbage")
        stored = "garbage";
    else if (spoil == "hex63")
        stored = hex.left(63);
    else if (spoil == "hex65")
        stored = hex + "0";
    else if (spoil == "hex64z")
        stored = hex.left(63) + "z";
    else {
        if (spoil == "scheme")
            parts[0] = "pbkdf2-sha1";
        else if (spoil == "factor_text")
            parts[1] = "ten";
        else if (spoil == "factor_zero")
            parts[1] = "0";
        else if (spoil == "factor_huge")
            parts[1] = "2000000000";
        else if (spoil == "salt_text")
            parts[2] = "не base64!";
        else if (spoil == "salt_short")
            parts[2] = QString::fromLatin1(QByteArray(8, 'x').toBase64());
        else if (spoil == "key_short")
            parts[3] = parts[3].left(8);
        else if (spoil == "three_parts")
            parts.removeLast();
        else if (spoil == "five_parts")
            parts.append("x");
        // Puts the parts together again, so three or five of them reach the store as a form with
        // the wrong number of dollar signs.
        stored = parts.join('$');
    }
    IniFile file = parsed();
    file.set_value("security", "pin_hash", stored);
    QCOMPARE(IniStore::save(store_->path(), file), QFileDevice::NoError);
    const QByteArray before = this->file();

    QVERIFY(store_->pin_enabled()); // set, but no PIN opens it
    QVERIFY(!store_->verify_pin("8642"));
    QVERIFY(!store_->verify_pin("0000"));
    // Neither check may repair or rewrite the form: a rewrite is reserved for an older form that
    // matched.
    QCOMPARE(this->file(), before);
}

// Needs no display, as the tests hand the store a plain QObject where it takes a window.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
