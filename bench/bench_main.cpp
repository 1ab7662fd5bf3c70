// Ratios measured in one run on this machine; see the README for what each one compares.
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

QCoro::Task<qint64> bare_requests(QString base)
{
    QNetworkAccessManager network;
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

    // Warm both paths once so that connection set-up is not counted for either.
    QCoro::waitFor(api.get_json(QStringLiteral("/health")));
    QCoro::waitFor(bare_requests(server.base_url()));
    const qint64 bare_ns = QCoro::waitFor(bare_requests(server.base_url()));
    const qint64 client_ns = QCoro::waitFor(client_requests(api));
    std::printf("(a) %d sequential GETs: ApiClient %.1f ms, bare QNetworkAccessManager %.1f ms, ratio %.3f (limit 1.15)\n",
                kRequests, client_ns / 1e6, bare_ns / 1e6, double(client_ns) / double(bare_ns));

    IniFile file;
    QJsonArray rows;
    for (int i = 0; rows.size() * 64 < 1024 * 1024; ++i)
        rows.append(QJsonObject{{"id", i}, {"text", QStringLiteral("строка номер %1 для проверки").arg(i)}});
    file.set_value("cache", "rows", rows);
    file.set_value("server", "api_base_url", "http://127.0.0.1:8000");
    const QByteArray bytes = file.to_bytes();
    constexpr int rounds = 20;
    time_ini_rewrites(dir.path("warm.cfg"), file, 2);
    const qint64 bare_file_ns = time_bare_rewrites(dir.path("bare.cfg"), bytes, rounds);
    const qint64 ini_ns = time_ini_rewrites(dir.path("ini.cfg"), file, rounds);
    std::printf("(b) rewrite of a %.2f MB settings file: INI store %.2f ms, bare QSaveFile %.2f ms, ratio %.3f (limit 1.5)\n",
                bytes.size() / 1048576.0, ini_ns / 1e6 / rounds, bare_file_ns / 1e6 / rounds,
                double(ini_ns) / double(bare_file_ns));
    return 0;
}
