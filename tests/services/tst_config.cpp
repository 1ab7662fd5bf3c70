/*
 * Checks how Config loads, repairs, saves and announces the server addresses, and what its fixed
 * tables of presets and sections contain. The address tests go through a real settings.cfg in a
 * temporary folder: they prepare the file, build a Config on it, then compare the accessors with
 * what is on disk afterwards. A stored or entered base address is normalised first, and the
 * WebSocket address is then either kept or derived from it. Each test function builds its own
 * folder and fake system services, so no settings pass from one to another.
 */
#include "fake_system_services.h"
#include "platform/ini_store.h"
#include "services/config.h"
#include "temp_data_folder.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void first_start_without_settings_file_data();
    void first_start_without_settings_file();
    void stored_addresses_are_normalised_data();
    void stored_addresses_are_normalised();
    void save_overrides_keeps_other_sections_and_signals_changes_only();
    void failed_save_warns_and_keeps_new_addresses();
    void presets();
    void section_table_data();
    void section_table();
};

void TestConfig::first_start_without_settings_file_data()
{
    QTest::addColumn<bool>("android");
    QTest::newRow("desktop") << false;
    QTest::newRow("android") << true;
}

void TestConfig::first_start_without_settings_file()
{
    QFETCH(bool, android);
    TempDataFolder dir;
    FakeSystemServices system;
    system.set_android(android);
    Config config(dir.folder(), system);

    QCOMPARE(config.api_base_url(), Config::API_BASE_URL);
    QVERIFY(config.api_base_url().startsWith("https://"));
    QVERIFY(config.ws_url().startsWith("wss://"));
    QVERIFY(config.ws_url().endsWith("/chat/ws"));
    // The built-in WebSocket address must equal the one derived from the built-in base, so
    // changing one constant without the other fails here.
    QCOMPARE(config.ws_url(), Config::default_ws_for(Config::API_BASE_URL));
    // With no settings file, the first-run flag depends on the platform alone: true on Android,
    // false on desktop.
    QCOMPARE(config.first_run_android(), android);
    // The production address belongs to no preset with a fixed address, so it is reported as the
    // custom one.
    QCOMPARE(config.current_preset_index(), Config::PRESET_CUSTOM);
    // Loading defaults must not create the file; otherwise the next start would no longer count as
    // the first run.
    QVERIFY(!QFile::exists(dir.path("settings.cfg")));
}

void TestConfig::stored_addresses_are_normalised_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("server_section");
    // base, ws and preset are what Config must report after loading; rewritten tells whether
    // loading must also write the corrected addresses back to the file.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ws");
    QTest::addColumn<bool>("rewritten");
    QTest::addColumn<int>("preset");
    const QString prod = Config::API_BASE_URL;
    const QString prod_ws = Config::WS_URL;

    // All three trailing slashes are cut, which leaves exactly the USB preset's address. The
    // WebSocket address already matches and stays, but the changed base alone is enough to have
    // the file rewritten.
    QTest::newRow("trailing slashes")
        << QByteArray("api_base_url=\"http://127.0.0.1:8000///\"\nws_url=\"ws://127.0.0.1:8000/chat/ws\"\n")
        << "http://127.0.0.1:8000" << "ws://127.0.0.1:8000/chat/ws" << true << Config::PRESET_USB;
    // An unusable base takes both addresses back to production; with no ws_url stored, that one
    // follows from the base.
    QTest::newRow("other scheme")
        << QByteArray("api_base_url=\"ftp://school.example\"\n") << prod << prod_ws << true << Config::PRESET_CUSTOM;
    QTest::newRow("scheme in capitals")
        << QByteArray("api_base_url=\"HTTP://school.example\"\n") << prod << prod_ws << true << Config::PRESET_CUSTOM;
    QTest::newRow("white space only")
        << QByteArray("api_base_url=\"   \"\n") << prod << prod_ws << true << Config::PRESET_CUSTOM;
    QTest::newRow("scheme without a host")
        << QByteArray("api_base_url=\"http://\"\n") << prod << prod_ws << true << Config::PRESET_CUSTOM;
    // Once the slashes are cut nothing is left that could be a host, so this ends like the row
    // above.
    QTest::newRow("scheme and slashes only")
        << QByteArray("api_base_url=\"https:////\"\n") << prod << prod_ws << true << Config::PRESET_CUSTOM;
    // Absent keys mean the defaults, but they are no error to correct, so the file stays as it is.
    QTest::newRow("keys absent") << QByteArray("") << prod << prod_ws << false << Config::PRESET_CUSTOM;
    // The WebSocket host has to be the host of the base address. Here it differs, so a new address
    // is derived: "http" becomes "ws", host and port are kept and "/chat/ws" is added.
    QTest::newRow("ws with another host")
        << QByteArray("api_base_url=\"http://10.0.2.2:8000\"\nws_url=\"ws://evil.example:8000/chat/ws\"\n")
        << "http://10.0.2.2:8000" << "ws://10.0.2.2:8000/chat/ws" << true << Config::PRESET_EMULATOR;
    // The port has to match as well: 9000 against 8000 gives the derived address with 8000.
    QTest::newRow("ws with another port")
        << QByteArray("api_base_url=\"http://10.0.2.2:8000\"\nws_url=\"ws://10.0.2.2:9000/chat/ws\"\n")
        << "http://10.0.2.2:8000" << "ws://10.0.2.2:8000/chat/ws" << true << Config::PRESET_EMULATOR;
    // Only host and port are tied to the base. A path of its own, as here, or the secure scheme,
    // as in the next row, is kept and causes no rewrite.
    QTest::newRow("ws with another path stays")
        << QByteArray("api_base_url=\"http://10.0.2.2:8000\"\nws_url=\"ws://10.0.2.2:8000/socket\"\n")
        << "http://10.0.2.2:8000" << "ws://10.0.2.2:8000/socket" << false << Config::PRESET_EMULATOR;
    QTest::newRow("ws with the other scheme stays")
        << QByteArray("api_base_url=\"http://10.0.2.2:8000\"\nws_url=\"wss://10.0.2.2:8000/chat/ws\"\n")
        << "http://10.0.2.2:8000" << "wss://10.0.2.2:8000/chat/ws" << false << Config::PRESET_EMULATOR;
    QTest::newRow("ws not a websocket address")
        << QByteArray("api_base_url=\"https://school.example/api/\"\nws_url=\"https://school.example/chat/ws\"\n")
        << "https://school.example/api" << "wss://school.example/api/chat/ws" << true << Config::PRESET_CUSTOM;
    // A number or a boolean is not converted to text. Unlike an absent key it is a value to
    // correct, so the file is rewritten.
    QTest::newRow("values of the wrong type")
        << QByteArray("api_base_url=8000\nws_url=true\n") << prod << prod_ws << true << Config::PRESET_CUSTOM;
    // clang-format on
}

void TestConfig::stored_addresses_are_normalised()
{
    QFETCH(QByteArray, server_section);
    QFETCH(QString, base);
    QFETCH(QString, ws);
    QFETCH(bool, rewritten);
    QFETCH(int, preset);
    TempDataFolder dir;
    // The [ui] section in front is there to show that a rewrite of [server] leaves other sections
    // intact.
    const QByteArray original = "[ui]\nscale=1.1\n\n[server]\n" + server_section;
    dir.write("settings.cfg", original);
    FakeSystemServices system;
    // Android is set so that the false first-run flag below can come only from the existing file.
    // This holds even for the row with no address keys.
    system.set_android(true);
    Config config(dir.folder(), system);

    QCOMPARE(config.api_base_url(), base);
    QCOMPARE(config.ws_url(), ws);
    QCOMPARE(config.current_preset_index(), preset);
    QCOMPARE(config.first_run_android(), false);
    if (!rewritten) {
        // Comparing the raw bytes also catches a rewrite that keeps the values but changes the
        // formatting.
        QCOMPARE(dir.read("settings.cfg"), original);
        return;
    }
    // Read back through IniStore and not through Config, since Config would correct the values
    // while loading and hide a bad write.
    const IniFile stored = *IniStore::load(dir.path("settings.cfg"));
    QCOMPARE(stored.value("server", "api_base_url").toString(), base);
    QCOMPARE(stored.value("server", "ws_url").toString(), ws);
    QCOMPARE(stored.value("ui", "scale").toDouble(), 1.1);
}

void TestConfig::save_overrides_keeps_other_sections_and_signals_changes_only()
{
    TempDataFolder dir;
    dir.write("settings.cfg", "[ui]\ntheme=\"light\"\n[security]\npin_hash=\"x\"\n");
    FakeSystemServices system;
    Config config(dir.folder(), system);
    QSignalSpy changed(&config, &Config::address_changed);

    // Spaces and the final slash are removed and the empty WebSocket address is derived; the
    // signal carries these final values, not the text passed in.
    config.save_overrides(" http://192.168.1.10:8000/ ", "");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QString("http://192.168.1.10:8000"));
    QCOMPARE(changed.at(0).at(1).toString(), QString("ws://192.168.1.10:8000/chat/ws"));

    // The same values again: written again, announced no more.
    QFile::remove(dir.path("settings.cfg"));
    // This file has no [server] section, so finding the address in it afterwards proves that the
    // second save wrote it, even though no signal was sent.
    dir.write("settings.cfg", "[ui]\ntheme=\"light\"\n");
    config.save_overrides("http://192.168.1.10:8000", "ws://192.168.1.10:8000/chat/ws");
    QCOMPARE(changed.count(), 1);
    const IniFile stored = *IniStore::load(dir.path("settings.cfg"));
    QCOMPARE(stored.value("server", "api_base_url").toString(), QString("http://192.168.1.10:8000"));
    QCOMPARE(stored.value("ui", "theme").toString(), QString("light"));

    // An unusable base falls back to the production address, not to the one in use before.
    config.save_overrides("school.example", "");
    // "school.example" has no scheme and is therefore unusable. The fallback changes the address
    // in use, so it is announced as the second change.
    QCOMPARE(config.api_base_url(), Config::API_BASE_URL);
    QCOMPARE(changed.count(), 2);
}

void TestConfig::failed_save_warns_and_keeps_new_addresses()
{
    TempDataFolder dir;
    QDir(dir.folder().root()).mkpath("settings.cfg"); // a folder where the file should be
    FakeSystemServices system;
    Config config(dir.folder(), system);
    QSignalSpy changed(&config, &Config::address_changed);

    // Has to be registered before the save. Qt Test also fails the test if the expected warning
    // never arrives, so this line checks the warning and does not merely silence it. The error
    // code may be any number.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Не удалось сохранить настройки сервера \\(код \\d+\\)$"));
    config.save_overrides("http://127.0.0.1:8000", "");
    // The new address holds for the running app and is announced although it could not be stored.
    QCOMPARE(config.api_base_url(), QString("http://127.0.0.1:8000"));
    QCOMPARE(changed.count(), 1);
}

void TestConfig::presets()
{
    TempDataFolder dir;
    FakeSystemServices system;
    system.set_android(true);
    Config config(dir.folder(), system);
    QVERIFY(config.first_run_android());
    QSignalSpy changed(&config, &Config::address_changed);

    const QJsonObject usb = config.apply_preset(Config::PRESET_USB);
    QCOMPARE(usb.value("id").toString(), QString("usb"));
    QCOMPARE(config.api_base_url(), QString("http://127.0.0.1:8000"));
    QCOMPARE(config.ws_url(), QString("ws://127.0.0.1:8000/chat/ws"));
    QCOMPARE(config.current_preset_index(), Config::PRESET_USB);
    // Applying a preset counts as having chosen an address, which ends the first run.
    QVERIFY(!config.first_run_android());
    QCOMPARE(changed.count(), 1);

    // The custom preset brings no address of its own: the one in use stays and nothing is
    // announced. The index still becomes custom although the address equals the USB preset's, so
    // an explicit choice wins over matching by address.
    const QJsonObject custom = config.apply_preset(Config::PRESET_CUSTOM);
    QCOMPARE(custom.value("title").toString(), QString("Свой адрес"));
    QCOMPARE(config.api_base_url(), QString("http://127.0.0.1:8000"));
    QCOMPARE(config.current_preset_index(), Config::PRESET_CUSTOM);
    QCOMPARE(changed.count(), 1);

    // Valid indexes are 0 to 2. Anything outside gives an empty object and leaves the current
    // choice alone.
    QVERIFY(config.apply_preset(3).isEmpty());
    QVERIFY(config.apply_preset(-1).isEmpty());
    QCOMPARE(config.current_preset_index(), Config::PRESET_CUSTOM);

    // Copies: changing one does not change the table.
    QList<QJsonObject> list = Config::preset_list();
    QCOMPARE(list.size(), 3);
    list[0].insert("base", "changed");
    QCOMPARE(Config::preset_list().at(0).value("base").toString(), QString("http://127.0.0.1:8000"));
}

void TestConfig::section_table_data()
{
    // clang-format off
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("scene");
    QTest::newRow("home") << "home" << "Главная" << "scenes/tabs/home_tab";
    QTest::newRow("slots") << "slots" << "Слоты" << "scenes/schedule/schedule_tab";
    QTest::newRow("tickets") << "tickets" << "Билеты ПДД" << "scenes/tabs/tickets_tab";
    QTest::newRow("authors") << "authors" << "Авторы" << "scenes/authors/authors_tab";
    // Leaving the app is an entry with a title but no scene to open.
    QTest::newRow("exit") << "exit" << "Выход" << "";
    // An unknown key is its own title and has no scene, so callers get a readable text and an
    // empty path rather than an error.
    QTest::newRow("unknown") << "garage" << "garage" << "";
    // clang-format on
}

void TestConfig::section_table()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QString, scene);
    QCOMPARE(Config::tab_title(key), title);
    QCOMPARE(Config::scene_for_tab(key), scene);
    // Pins the number of sections and both ends of their order; a section added or removed has to
    // be reflected here.
    QCOMPARE(Config::TABS.size(), 13);
    QCOMPARE(Config::TABS.first(), QString("home"));
    QCOMPARE(Config::TABS.last(), QString("exit"));
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
