// Ratios measured in one run on this machine; see the README for what each one compares.
#include "bench_rounds.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "platform/clock.h"
#include "platform/ini_store.h"
#include "services/api_client.h"
#include "services/config.h"
#include "temp_data_folder.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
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

qint64 time_ini_rewrites(const QString &path, const IniFile &file, int rounds)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        IniStore::save(path, file);
    return timer.nsecsElapsed();
}

qint64 time_bare_rewrites(const QString &path, const QByteArray &bytes, int rounds)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        QSaveFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.commit();
    }
    return timer.nsecsElapsed();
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

    IniFile file;
    QJsonArray rows;
    for (int i = 0; rows.size() * 64 < 1024 * 1024; ++i)
        rows.append(QJsonObject{{"id", i}, {"text", QStringLiteral("строка номер %1 для проверки").arg(i)}});
    file.set_value("cache", "rows", rows);
    file.set_value("server", "api_base_url", "http://127.0.0.1:8000");
    const QByteArray bytes = file.to_bytes();
    constexpr int rewrites = 20;
    const bench::Comparison files = bench::compare(
        bench::ROUNDS, [&] { return time_ini_rewrites(dir.path("ini.cfg"), file, rewrites); },
        [&] { return time_bare_rewrites(dir.path("bare.cfg"), bytes, rewrites); });
    std::printf("(b) rewrite of a %.2f MB settings file: INI store %.2f ms, "
                "bare QSaveFile %.2f ms; %s\n",
                bytes.size() / 1048576.0, files.a_ms / rewrites, files.b_ms / rewrites,
                bench::ratio_text(files, 1.5).c_str());
    return 0;
}
