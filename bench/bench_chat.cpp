// Receiving chat frames: ChatClient (parse, drop repeats, emit) against a bare QWebSocket that
// only parses, over interleaved rounds. The fake server runs on a thread of its own and has
// queued a round's frames before the receiving side starts on them, and each side's clock runs
// from its first frame received to its last, so neither side is charged for the sending.
#include "bench_rounds.h"
#include "bench_thread.h"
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
#include <cstdlib>
#include <memory>

namespace {

constexpr int kFrames = 10000;

// Every round's frames carry ids of their own, so that the client's repeat filter lets each one
// through in every round.
QStringList make_frames(int round)
{
    QStringList frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.append(QStringLiteral(R"({"op":"message","chatId":"c1","message":{"id":"r%1-m%2","chatId":"c1",)"
                                     R"("senderId":"u2","senderName":"Иван","text":"Сообщение номер %2",)"
                                     R"("createdAt":"2026-01-01T10:00:00Z","readBy":[]}})")
                          .arg(round)
                          .arg(i));
    }
    return frames;
}

// Runs the loop until `done` holds; a run that stalls for a minute has nothing left to measure.
void spin(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!done()) {
        std::fprintf(stderr, "chat benchmark: the fake server stopped answering\n");
        std::exit(1);
    }
}

// The fake chat server on a thread of its own: the handshake, framing and writing all happen
// there, never on the thread whose receiving is timed.
class ServerThread {
public:
    ServerThread() = default;
    ~ServerThread()
    {
        call([this] { server_.reset(); });
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    bool start()
    {
        bool started = false;
        call([&] {
            server_ = std::make_unique<FakeChatServer>();
            started = server_->start();
            url_ = server_->ws_url();
        });
        return started;
    }
    QString ws_url() const { return url_; }
    int client_count()
    {
        int count = 0;
        call([&] { count = server_->client_count(); });
        return count;
    }
    // The server's end of the connection that joined last; it is only touched on the server's
    // thread.
    QWebSocket *newest_client()
    {
        QWebSocket *newest = nullptr;
        call([&] { newest = server_->clients().constLast(); });
        return newest;
    }
    // Returns once every frame is queued on the server's end; its thread then writes them out
    // while the caller receives.
    void send(QWebSocket *to, const QStringList &frames)
    {
        call([&] {
            for (const QString &frame : frames)
                to->sendTextMessage(frame);
        });
    }

private:
    template <typename Work>
    void call(Work &&work)
    {
        thread_.call(std::forward<Work>(work));
    }

    bench::BenchThread thread_; // the first made, the last to go
    std::unique_ptr<FakeChatServer> server_;
    QString url_;
};

// Counts a side's frames as it finishes each one; the time runs from the first to the last.
struct Receiver {
    int received = 0;
    QElapsedTimer since_first;
    qint64 ns = 0;

    void frame_done()
    {
        if (++received == 1)
            since_first.start();
        if (received == kFrames)
            ns = since_first.nsecsElapsed();
    }
};

qint64 receive_round(ServerThread &server, QWebSocket *to, Receiver &receiver, int round)
{
    const QStringList frames = make_frames(round);
    receiver = Receiver();
    server.send(to, frames);
    spin([&] { return receiver.received >= kFrames; });
    return receiver.ns;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ServerThread server;
    if (!server.start())
        return 1;
    TempDataFolder dir;
    FakeSystemServices system;
    SystemClock clock;
    Config config(dir.folder(), system);
    MemoryTokenHolder holder;
    holder.sign_in(QStringLiteral("bench"), QString());
    ApiClient api(config, clock, &holder);

    Receiver bare;
    QWebSocket socket;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &text) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject())
            bare.frame_done();
    });
    socket.open(QUrl(server.ws_url() + QStringLiteral("?token=bench")));
    spin([&] { return server.client_count() == 1 && socket.state() == QAbstractSocket::ConnectedState; });
    QWebSocket *to_bare = server.newest_client();

    Receiver client;
    ChatClient chat(config, clock, api, &holder);
    const QString url = server.ws_url();
    chat.set_ws_url_source([url] { return url; });
    QObject::connect(&chat, &ChatClient::message_received, [&] { client.frame_done(); });
    chat.connect_ws();
    spin([&] { return server.client_count() == 2 && chat.is_connected_ws(); });
    QWebSocket *to_client = server.newest_client();

    int round = 0;
    const bench::Comparison frames = bench::compare(
        bench::ROUNDS, [&] { return receive_round(server, to_client, client, round++); },
        [&] { return receive_round(server, to_bare, bare, round++); });
    std::printf("(c) %d chat message frames received: ChatClient %.1f ms, "
                "bare QWebSocket + QJsonDocument %.1f ms; %s\n",
                kFrames, frames.a_ms, frames.b_ms, bench::ratio_text(frames, 1.5).c_str());
    chat.disconnect_ws();
    socket.close();
    return 0;
}
