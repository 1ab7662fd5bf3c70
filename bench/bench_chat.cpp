// Receiving chat frames: ChatClient (parse, drop repeats, emit) against a bare QWebSocket that
// only parses. Prints the ratio measured in this run.
#include "fake_chat_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "temp_data_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QWebSocket>

#include <cstdio>

namespace {

constexpr int kFrames = 10000;

QStringList make_frames()
{
    QStringList frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.append(QStringLiteral(R"({"op":"message","chatId":"c1","message":{"id":"m%1","chatId":"c1",)"
                                     R"("senderId":"u2","senderName":"Иван","text":"Сообщение номер %1",)"
                                     R"("createdAt":"2026-01-01T10:00:00Z","readBy":[]}})")
                          .arg(i));
    }
    return frames;
}

// Runs the loop until `done` holds or 60 s pass.
bool spin(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

qint64 push_and_time(FakeChatServer &server, const QStringList &frames, const int &received)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &frame : frames)
        server.push_raw(frame);
    spin([&] { return received >= kFrames; });
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TempDataFolder dir;
    FakeSystemServices system;
    SystemClock clock;
    Config config(dir.folder(), system);
    MemoryTokenHolder holder;
    holder.sign_in(QStringLiteral("bench"), QString());
    ApiClient api(config, clock, &holder);
    const QStringList frames = make_frames();

    qint64 bare_ns = 0;
    {
        FakeChatServer server;
        if (!server.start())
            return 1;
        int received = 0;
        QWebSocket socket;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &text) {
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
            if (document.isObject())
                ++received;
        });
        socket.open(QUrl(server.ws_url() + QStringLiteral("?token=bench")));
        if (!spin([&] { return server.client_count() == 1 && socket.state() == QAbstractSocket::ConnectedState; }))
            return 1;
        bare_ns = push_and_time(server, frames, received);
    }

    qint64 client_ns = 0;
    {
        FakeChatServer server;
        if (!server.start())
            return 1;
        ChatClient chat(config, clock, api, &holder);
        chat.set_ws_url_source([&] { return server.ws_url(); });
        int received = 0;
        QObject::connect(&chat, &ChatClient::message_received, [&] { ++received; });
        chat.connect_ws();
        if (!spin([&] { return server.client_count() == 1 && chat.is_connected_ws(); }))
            return 1;
        client_ns = push_and_time(server, frames, received);
        chat.disconnect_ws();
    }

    std::printf("(c) %d chat message frames received: ChatClient %.1f ms, bare QWebSocket + QJsonDocument %.1f ms, "
                "ratio %.3f (limit 1.5)\n",
                kFrames, client_ns / 1e6, bare_ns / 1e6, double(client_ns) / double(bare_ns));
    return 0;
}
