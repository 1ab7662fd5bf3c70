#include "settings/settings_tab_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace SettingsRules;

class TestSettingsTabRules : public QObject {
    Q_OBJECT
private slots:
    void scale_texts_data();
    void scale_texts();
    void theme_caption_data();
    void theme_caption();
    void quiet_lists_keep_an_off_grid_time_data();
    void quiet_lists_keep_an_off_grid_time();
    void quiet_state_line_data();
    void quiet_state_line();
    void account_caption_data();
    void account_caption();
    void addresses_lose_what_could_carry_a_secret_data();
    void addresses_lose_what_could_carry_a_secret();
    void server_lines_from_the_last_health_data();
    void server_lines_from_the_last_health();
    void ads_status_data();
    void ads_status();
    void reset_texts();
};

void TestSettingsTabRules::scale_texts_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::newRow("small") << 0.9 << 0 << "Текущий размер: Мелкий · 90 %";
    QTest::newRow("normal") << 1.0 << 1 << "Текущий размер: Обычный · 100 %";
    QTest::newRow("large") << 1.15 << 2 << "Текущий размер: Крупный · 115 %";
    QTest::newRow("largest preset") << 1.3 << 3 << "Текущий размер: Очень крупный · 130 %";
    QTest::newRow("own size") << 0.95 << -1 << "Текущий размер: Свой · 95 %";
    QTest::newRow("the earlier limit") << 1.2 << -1 << "Текущий размер: Свой · 120 %";
}

void TestSettingsTabRules::scale_texts()
{
    QFETCH(double, factor);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QCOMPARE(preset_index_of(factor), index);
    QCOMPARE(scale_caption(factor), caption);
    QCOMPARE(scale_label(QJsonObject{{"value", 1.3}, {"title", "Очень крупный"}}), QString("Очень крупный · 130 %"));
    QCOMPARE(scale_label(QJsonObject{{"value", 1.15}, {"title", "Крупный"}}), QString("Крупный · 115 %"));
}

void TestSettingsTabRules::theme_caption_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("kit");
    QTest::addColumn<QString>("caption");
    QTest::newRow("dark") << "dark"
                          << "dark"
                          << "Сейчас: тёмная";
    QTest::newRow("light") << "light"
                           << "light"
                           << "Сейчас: светлая";
    QTest::newRow("system, platform light") << "system"
                                            << "light"
                                            << "Сейчас: как в системе · светлая";
    // A platform that cannot tell leaves the kit dark.
    QTest::newRow("system, platform silent") << "system"
                                             << "dark"
                                             << "Сейчас: как в системе · тёмная";
}

void TestSettingsTabRules::theme_caption()
{
    QFETCH(QString, chosen);
    QFETCH(QString, kit);
    QFETCH(QString, caption);
    QCOMPARE(SettingsRules::theme_caption(chosen, kit), caption);
}

void TestSettingsTabRules::quiet_lists_keep_an_off_grid_time_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::newRow("on the grid") << 22 * 60 << 48 << 44;
    QTest::newRow("midnight") << 0 << 48 << 0;
    QTest::newRow("22:15 between its neighbours") << 22 * 60 + 15 << 49 << 45;
    QTest::newRow("00:01 after midnight") << 1 << 49 << 1;
    QTest::newRow("23:59 after the last") << 23 * 60 + 59 << 49 << 48;
}

void TestSettingsTabRules::quiet_lists_keep_an_off_grid_time()
{
    QFETCH(int, stored);
    QFETCH(int, count);
    QFETCH(int, index);
    const QList<int> minutes = quiet_minutes(stored);
    QCOMPARE(minutes.size(), count);
    QCOMPARE(minutes.indexOf(stored), index);
    QVERIFY(std::is_sorted(minutes.begin(), minutes.end()));
    for (int m = 0; m < 24 * 60; m += 30)
        QVERIFY(minutes.contains(m));
}

void TestSettingsTabRules::quiet_state_line_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tone");
    QTest::newRow("off") << false << true << "Тихие часы выключены — тосты показываются круглосуточно"
                         << int(Tone::Muted);
    QTest::newRow("on, now") << true << true << "Тосты не показываются с 23:00 до 07:00 · сейчас действуют"
                             << int(Tone::Accent);
    QTest::newRow("on, not now") << true << false << "Тосты не показываются с 23:00 до 07:00" << int(Tone::Muted);
}

void TestSettingsTabRules::quiet_state_line()
{
    QFETCH(bool, enabled);
    QFETCH(bool, active);
    QFETCH(QString, text);
    QFETCH(int, tone);
    const QuietState state = quiet_state(enabled, "23:00", "07:00", active);
    QCOMPARE(state.text, text);
    QCOMPARE(int(state.tone), tone);
}

void TestSettingsTabRules::account_caption_data()
{
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("caption");
    QTest::newRow("guest") << false << QJsonObject{{"fullName", "Гость"}} << "Гость: без входа доступны билеты ПДД";
    QTest::newRow("named") << true << QJsonObject{{"fullName", "  Анна Петрова "}} << "Вы вошли как Анна Петрова";
    QTest::newRow("empty name") << true << QJsonObject{{"fullName", "  "}} << "Вы вошли в аккаунт";
    QTest::newRow("no name") << true << QJsonObject{} << "Вы вошли в аккаунт";
    QTest::newRow("null name") << true << QJsonObject{{"fullName", QJsonValue::Null}} << "Вы вошли в аккаунт";
}

void TestSettingsTabRules::account_caption()
{
    QFETCH(bool, logged_in);
    QFETCH(QJsonObject, user);
    QFETCH(QString, caption);
    QCOMPARE(SettingsRules::account_caption(logged_in, user), caption);
}

void TestSettingsTabRules::addresses_lose_what_could_carry_a_secret_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "https://school.example"
                           << "https://school.example";
    QTest::newRow("port and path") << "http://127.0.0.1:8000/chat/ws"
                                   << "http://127.0.0.1:8000/chat/ws";
    QTest::newRow("socket") << "wss://school.example/chat/ws"
                            << "wss://school.example/chat/ws";
    QTest::newRow("token in the query") << "wss://school.example/chat/ws?token=abc.def"
                                        << "wss://school.example/chat/ws";
    QTest::newRow("sign-in data") << "https://user:secret@school.example/api"
                                  << "https://school.example/api";
    QTest::newRow("fragment") << "https://school.example/#t=abc"
                              << "https://school.example/";
    QTest::newRow("not an address") << "школа"
                                    << "—";
    QTest::newRow("empty") << ""
                           << "—";
}

void TestSettingsTabRules::addresses_lose_what_could_carry_a_secret()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(shown_address(address), shown);
}

void TestSettingsTabRules::server_lines_from_the_last_health_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QJsonObject>("health");
    QTest::addColumn<QStringList>("lines");
    const QStringList addresses{"Адрес API=http://127.0.0.1:8000", "WebSocket=ws://127.0.0.1:8000/chat/ws"};
    QTest::newRow("offline") << false << QJsonObject{{"latency_ms", 12}}
                             << addresses + QStringList{"Статус=нет связи с сервером"};
    QTest::newRow("online, measured")
        << true << QJsonObject{{"latency_ms", 42}, {"status", "ok"}, {"mode", " "}, {"version", "2.1"}}
        << addresses + QStringList{"Статус=онлайн · 42 мс", "Сервер=ok · 2.1"};
    QTest::newRow("online, not measured")
        << true << QJsonObject{{"latency_ms", -1}, {"status", ""}} << addresses + QStringList{"Статус=онлайн · 0 мс"};
}

void TestSettingsTabRules::server_lines_from_the_last_health()
{
    QFETCH(bool, online);
    QFETCH(QJsonObject, health);
    QFETCH(QStringList, lines);
    QStringList got;
    for (const DetailLine &line : server_lines("http://127.0.0.1:8000", "ws://127.0.0.1:8000/chat/ws", online, health))
        got << line.caption + "=" + line.value;
    QCOMPARE(got, lines);
}

void TestSettingsTabRules::ads_status_data()
{
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("no answer") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("text") << QJsonValue("  готово ") << "готово";
    QTest::newRow("number") << QJsonValue(3) << "3";
    QTest::newRow("status field first") << QJsonValue(QJsonObject{{"status", " "}, {"text", "т"}, {"available", false}})
                                        << "т";
    QTest::newRow("no available field") << QJsonValue(QJsonObject{{"inited", true}}) << "{\"inited\":true}";
    QTest::newRow("no plugin") << QJsonValue(QJsonObject{{"available", false}, {"inited", true}})
                               << "Реклама недоступна на этом устройстве (нужна Android-сборка с плагином)";
    QTest::newRow("starting") << QJsonValue(QJsonObject{{"available", true}, {"inited", false}})
                              << "SDK инициализируется";
    QTest::newRow("everything") << QJsonValue(QJsonObject{{"available", true},
                                                          {"inited", true},
                                                          {"shown_today", 2},
                                                          {"limiter_left_sec", 95},
                                                          {"last_error", " нет объявления "}})
                                << "SDK готов, показов сегодня: 2, лимит ещё 95 с, ошибка: нет объявления";
}

void TestSettingsTabRules::ads_status()
{
    QFETCH(QJsonValue, answer);
    QFETCH(QString, text);
    QCOMPARE(ads_status_text(answer), text);
}

void TestSettingsTabRules::reset_texts()
{
    const QString plain = "Удалить локальный кэш расписания и материалов? Данные загрузятся заново.";
    QCOMPARE(reset_confirmation(0), plain);
    QCOMPARE(reset_confirmation(3), plain + "\nНе отправлено изменений: 3 — они будут потеряны.");
    QCOMPARE(reset_toast(0), QString("Кэш уже пуст"));
    QCOMPARE(reset_toast(2), QString("Кэш сброшен: 2 файл(ов)"));
    QCOMPARE(ads_unavailable_toast("  "), QString("Реклама недоступна"));
    QCOMPARE(ads_unavailable_toast(" нет объявления "), QString("Реклама недоступна: нет объявления"));
    QCOMPARE(version_line(""), QString("Версия: —"));
    QCOMPARE(version_line("1.4.0"), QString("Версия: 1.4.0"));
}

QTEST_GUILESS_MAIN(TestSettingsTabRules)
#include "tst_settings_tab_rules.moc"
