// Ratios measured in one run on this machine; see the README for what each one compares.
#include "bench_rounds.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "platform/clock.h"
#include "platform/ini_store.h"
#include "services/api_client.h"
#include "services/config.h"
#include "settings/settings_store.h"
#include "temp_data_folder.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <cstdio>

namespace {

constexpr int kRequests = 1000;

QCoro::Task<qint64> client_requests(ApiClient &api)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRequests; ++i) {
        // g++ 12 cannot keep a braced list alive across co_await: name the query first.
        ApiQuery query{{QStringLiteral("n"), i}};
        co_await api.get_json(QStringLiteral("/health"), std::move(query));
    }
    co_return timer.nsecsElapsed();
}

// The baseline keeps one network manager for the whole run, as ApiClient does, so that neither
// side pays for a new connection inside its rounds.
QCoro::Task<qint64> bare_requests(QNetworkAccessManager &network, QString base)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRequests; ++i) {
        QNetworkRequest request(QUrl(base + QStringLiteral("/health?n=%1").arg(i)));
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Content-Type", "application/json");
        QNetworkReply *reply = network.get(request);
        co_await reply;
        QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
    }
    co_return timer.nsecsElapsed();
}

// (b) One SettingsStore setter as the app calls it (look at the file, change one key, write
// the whole file) against a bare QSaveFile write of the same bytes, on a settings file of the
// size a user's has. Interleaved rounds; prints the median ratio and its spread.
void bench_settings_setter(const TempDataFolder &dir)
{
    const QString store_path = dir.path("settings.cfg");
    const QString bare_path = dir.path("bare.cfg");
    SystemClock clock;
    {
        IniFile file;
        file.set_value("server", "api_base_url", "http://127.0.0.1:8000");
        file.set_value("server", "ws_url", "ws://127.0.0.1:8000/chat/ws");
        file.set_value("ui", "scale", 1.1);
        file.set_value("ui", "theme", "light");
        file.set_value("ui", "vibration", true);
        for (const char *key : {"news", "chat", "schedule", "journal", "tickets", "system"})
            file.set_value("notifications", QString::fromLatin1(key), true);
        file.set_value("quiet", "enabled", true);
        file.set_value("quiet", "from", "22:00");
        file.set_value("quiet", "to", "08:00");
        file.set_value("security", "pin_enabled", true);
        file.set_value("security", "pin_hash", QString(120, QLatin1Char('x')));
        file.set_value("onboarding", "done", true);
        IniStore::save(store_path, file);
    }
    SettingsStore store(store_path, clock);
    constexpr int kCalls = 50;
    bool on = false;
    store.save_vibration(on); // the first look at the file is not part of a setter's cost
    const QByteArray bytes = [&] {
        QFile f(store_path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const bench::Comparison setters = bench::compare(
        bench::ROUNDS,
        [&] {
            return bench::time_ns([&] {
                for (int i = 0; i < kCalls; ++i)
                    store.save_vibration(on = !on);
            });
        },
        [&] {
            return bench::time_ns([&] {
                for (int i = 0; i < kCalls; ++i) {
                    QSaveFile out(bare_path);
                    out.open(QIODevice::WriteOnly);
                    out.write(bytes);
                    out.commit();
                }
            });
        });
    std::printf("(b) SettingsStore setter on a %lld-byte settings file: store %.3f ms, bare QSaveFile %.3f ms; %s\n",
                qint64(bytes.size()), setters.a_ms / kCalls, setters.b_ms / kCalls,
                bench::ratio_text(setters, 1.5).c_str());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TempDataFolder dir;

    FakeSchoolServer server;
    server.route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    if (!server.start())
        return 1;
    FakeSystemServices system;
    SystemClock clock;
    Config config(dir.folder(), system);
    config.save_overrides(server.base_url(), QString());
    ApiClient api(config, clock, nullptr);

    QNetworkAccessManager network;
    const QString base = server.base_url();
    const bench::Comparison requests = bench::compare(
        bench::ROUNDS, [&] { return QCoro::waitFor(client_requests(api)); },
        [&] { return QCoro::waitFor(bare_requests(network, base)); });
    std::printf("(a) %d sequential GETs: ApiClient %.1f ms, bare QNetworkAccessManager %.1f ms; "
                "%s\n",
                kRequests, requests.a_ms, requests.b_ms, bench::ratio_text(requests, 1.15).c_str());

    bench_settings_setter(dir);
    return 0;
}
