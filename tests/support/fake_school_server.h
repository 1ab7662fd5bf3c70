#pragma once

#include "fake_chat_server.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <utility>

class QTcpSocket;
class UpgradeSplittingServer;

// One request as the server saw it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query byte for byte as they came over the socket
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    QString path() const; // target without the query, percent-decoded
    QString query_text() const; // raw text after "?"
    // The pattern's groups in the still-encoded path, each percent-decoded: ids that hold "/"
    // stay one group. Empty when the path does not match.
    QStringList path_captures(const QRegularExpression &pattern) const;
    QJsonObject json() const; // the body as an object, {} otherwise
};

// What a route answers. A reply may come late, never, or break off in the middle of its body.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delay_ms = 0;
    bool never = false;
    bool drop_mid_body = false;

    static FakeReply json(int status, const QJsonValue &body);
    static FakeReply error(int status, const QString &code, const QString &message);
    static FakeReply raw(int status, const QByteArray &body, const QByteArray &content_type = "text/plain");
    // The school's answer to a call without a valid access token.
    static FakeReply unauthorized();
    FakeReply &after_ms(int ms)
    {
        delay_ms = ms;
        return *this;
    }
};

// A scripted HTTP school server on 127.0.0.1 with a free port (or a given one), recording
// every request; plus a second port that accepts connections and never answers.
class FakeSchoolServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    explicit FakeSchoolServer(QObject *parent = nullptr);
    ~FakeSchoolServer() override;

    bool start(quint16 port = 0);
    quint16 port() const { return port_; }
    QString base_url() const;
    // An address whose server accepts the connection and then stays silent.
    QString silent_base_url();
    // An address on which nothing listens.
    static QString closed_base_url();

    // Routes match the method ("*" for any) and the decoded path without the query.
    void route(const QByteArray &method, const QString &path, Handler handler);
    void route(const QByteArray &method, const QString &path, const FakeReply &reply);
    // Takes a scripted exact route away again, so that the school answers that path once more.
    void unroute(const QByteArray &method, const QString &path);
    // Successive requests get successive replies; the last one repeats.
    void route_sequence(const QByteArray &method, const QString &path, QList<FakeReply> replies);
    void set_fallback(Handler handler) { fallback_ = std::move(handler); }
    // Routes whose still-encoded path (no query) matches a pattern; tried after the exact ones.
    void route_matching(const QByteArray &method, const QRegularExpression &pattern, Handler handler);

    // The school model's routes (FakeSchool): the same matching, tried only when no scripted
    // route above answers the request, so what a test scripts overrides the school.
    void serve(const QByteArray &method, const QString &path, Handler handler);
    void serve_matching(const QByteArray &method, const QRegularExpression &pattern, Handler handler);

    // The chat WebSocket, started with the HTTP side. It answers upgrades to "/chat/ws" on this
    // server's own port (as the app derives its address from the server's) and, for tests
    // that want it apart, on a loopback port of its own (chat().ws_url()).
    FakeChatServer &chat() { return chat_; }
    QString ws_url() const;

    // The next request to that method and path is answered as its route answers it, but the
    // connection is closed halfway through the body: the server acted, the client never heard.
    void cut_next_reply(const QByteArray &method, const QString &path);

    // A request with an Idempotency-Key the server has answered before gets that first answer
    // again, whole, and no route is run: a repeated change is made once. A key that comes back
    // on another method or path is refused (422). Answers that say the server did nothing
    // (429, 5xx, a silent route) are not kept, so a repeat after them is served afresh.
    int replayed_answers() const { return replayed_answers_; }

    const QList<RecordedRequest> &requests() const { return requests_; }
    QList<RecordedRequest> requests_to(const QString &path) const;
    void clear_requests() { requests_.clear(); }

signals:
    void request_received(const RecordedRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    bool take_upgrade(const QByteArray &head, QTcpSocket *socket);
    void write_reply(QTcpSocket *socket, const FakeReply &reply);

    struct PatternRoute {
        QByteArray method;
        QRegularExpression pattern;
        Handler handler;
    };
    struct RouteTable {
        QHash<QString, Handler> exact;
        QList<PatternRoute> patterns;
        Handler find(const RecordedRequest &request) const;
    };

    quint16 port_ = 0;
    UpgradeSplittingServer *listener_ = nullptr;
    RouteTable scripted_;
    RouteTable school_;
    FakeChatServer chat_;
    Handler fallback_;
    QList<RecordedRequest> requests_;
    struct KeptAnswer {
        QString route;
        FakeReply reply;
    };
    QHash<QByteArray, KeptAnswer> kept_answers_;
    QSet<QString> cut_next_;
    int replayed_answers_ = 0;
    QTcpServer silent_;
    QList<QPointer<QTcpSocket>> silent_sockets_;
};
