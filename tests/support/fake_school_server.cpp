/*
 * Answers HTTP requests on loopback from two route tables, scripted routes first and the school's
 * own beneath them, with a fallback for the rest. One listener takes both HTTP and WebSocket
 * upgrades, and upgrades for the chat path go to chat_. Each HTTP request is recorded, then
 * matched against answers kept by idempotency key, and only then given to a handler. The resulting
 * FakeReply also says how to deliver it: whole, late, cut in half or never. Replies are written to
 * the socket by hand, which makes the broken deliveries possible.
 */
#include "fake_school_server.h"

#include "services/api_request.h"
#include "upgrade_splitting_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// The one spelling of a route, such as "GET /chats", shared by the exact tables, the pending cuts
// and the kept answers. The path is expected already decoded and without its query.
QString route_key(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

QByteArray method_name(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString RecordedRequest::path() const
{
    // The query is split off before decoding, so an encoded question mark stays in the path:
    // "/chats/a%3Fb?x=1" gives "/chats/a?b".
    const qsizetype q = target.indexOf('?');
    return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

QString RecordedRequest::query_text() const
{
    const qsizetype q = target.indexOf('?');
    // Returned still percent-encoded, so a caller can split on "&" and "=" before decoding the
    // values.
    return q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
}

QStringList RecordedRequest::path_captures(const QRegularExpression &pattern) const
{
    // Matches the encoded path and decodes each capture afterwards. With a pattern like
    // "^/chats/([^/]+)$", "/chats/a%2Fb" yields the single capture "a/b"; decoding first would add
    // a slash and break the match. No match gives an empty list.
    const qsizetype q = target.indexOf('?');
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(q < 0 ? target : target.left(q)));
    QStringList out;
    for (int i = 1; i <= match.lastCapturedIndex(); ++i)
        out.append(QUrl::fromPercentEncoding(match.captured(i).toLatin1()));
    return out;
}

QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeReply FakeReply::json(int status, const QJsonValue &body)
{
    FakeReply reply;
    reply.status = status;
    if (body.isObject())
        reply.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        reply.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else {
        // QJsonDocument holds only an object or an array, so a plain value is wrapped in an array
        // and the brackets are cut off again: true becomes "[true]" and then "true".
        const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
        reply.body = wrapped.mid(1, wrapped.size() - 2);
    }
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    return reply;
}

FakeReply FakeReply::error(int status, const QString &code, const QString &message)
{
    return json(status, QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}});
}

FakeReply FakeReply::raw(int status, const QByteArray &body, const QByteArray &content_type)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = {{"Content-Type", content_type}};
    return reply;
}

FakeReply FakeReply::unauthorized()
{
    return error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Требуется вход"));
}

FakeSchoolServer::FakeSchoolServer(QObject *parent) : QAbstractHttpServer(parent)
{
    fallback_ = [](const RecordedRequest &) {
        return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Не найдено"));
    };
    connect(&silent_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = silent_.nextPendingConnection())
            silent_sockets_.append(socket); // kept open, never read, never answered
    });
}

FakeSchoolServer::~FakeSchoolServer()
{
    for (const auto &socket : silent_sockets_) {
        if (socket)
            socket->abort();
    }
}

bool FakeSchoolServer::start(quint16 port)
{
    // One listener for HTTP and the chat's upgrades, as the school server has.
    auto *listener = new UpgradeSplittingServer(this);
    listener->set_upgrade_taker(
        [this](const QByteArray &head, QTcpSocket *socket) { return take_upgrade(head, socket); });
    // The upgrade taker is set before listening, so it is in place for the first connection. On
    // failure the listener is deleted at once instead of staying as a child until this server
    // goes.
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        delete listener;
        return false;
    }
    bind(listener);
    listener_ = listener;
    port_ = listener->serverPort();
    // The chat also opens a port of its own, so a true result means both listeners are up.
    return chat_.start();
}

QString FakeSchoolServer::base_url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QString FakeSchoolServer::silent_base_url()
{
    // Listens on first use; later calls return the same address. Clients can connect there, but no
    // reply ever comes, which lets a test reach its timeouts.
    if (!silent_.isListening())
        silent_.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(silent_.serverPort());
}

QString FakeSchoolServer::closed_base_url()
{
    // Bind a free port and let it go again: for a moment nothing listens there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void FakeSchoolServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    // A second route for the same method and path replaces the first, so a test can change its
    // script midway. unroute removes only this scripted entry and uncovers whatever the school
    // serves there.
    scripted_.exact.insert(route_key(method, path), std::move(handler));
}

void FakeSchoolServer::unroute(const QByteArray &method, const QString &path)
{
    scripted_.exact.remove(route_key(method, path));
}

void FakeSchoolServer::serve(const QByteArray &method, const QString &path, Handler handler)
{
    school_.exact.insert(route_key(method, path), std::move(handler));
}

void FakeSchoolServer::serve_matching(const QByteArray &method, const QRegularExpression &pattern, Handler handler)
{
    // Upper-cased here because find compares pattern methods as they are, while the exact table
    // gets this from route_key.
    school_.patterns.append({method.toUpper(), pattern, std::move(handler)});
}

FakeSchoolServer::Handler FakeSchoolServer::RouteTable::find(const RecordedRequest &request) const
{
    const QString path = request.path();
    // The exact method wins over "*", and both win over patterns. An absent key yields an empty
    // handler, which tests as false and lets the search go on.
    if (Handler handler = exact.value(route_key(request.method, path)))
        return handler;
    if (Handler handler = exact.value(route_key("*", path)))
        return handler;
    const qsizetype q = request.target.indexOf('?');
    const QString encoded_path = QString::fromLatin1(q < 0 ? request.target : request.target.left(q));
    // Patterns see the encoded path, unlike the exact entries, so an encoded slash does not look
    // like a separator. They are tried in the order they were added, and the first match wins.
    for (const PatternRoute &pattern_route : patterns) {
        if ((pattern_route.method == "*" || pattern_route.method == request.method) &&
            pattern_route.pattern.match(encoded_path).hasMatch())
            return pattern_route.handler;
    }
    return {};
}

void FakeSchoolServer::route(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    route(method, path, [reply](const RecordedRequest &) { return reply; });
}

void FakeSchoolServer::route_sequence(const QByteArray &method, const QString &path, QList<FakeReply> replies)
{
    // Shared because handlers are copied, for instance when find returns one; with a queue of its
    // own, each copy would start the sequence again.
    auto queue = std::make_shared<QList<FakeReply>>(std::move(replies));
    route(method, path, [queue](const RecordedRequest &) {
        // The last reply is never taken out, so it repeats: a 503 followed by a 200 answers 503,
        // 200, 200 and so on. An empty list answers 200 with an empty object.
        if (queue->size() > 1)
            return queue->takeFirst();
        return queue->isEmpty() ? FakeReply::json(200, QJsonObject{}) : queue->first();
    });
}

void FakeSchoolServer::cut_next_reply(const QByteArray &method, const QString &path)
{
    // Marks one reply only; handleRequest takes the mark off when it uses it.
    cut_next_.insert(route_key(method, path));
}

QList<RecordedRequest> FakeSchoolServer::requests_to(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &r : requests_) {
        if (r.path() == path)
            matching.append(r);
    }
    return matching;
}

void FakeSchoolServer::route_matching(const QByteArray &method, const QRegularExpression &pattern, Handler handler)
{
    scripted_.patterns.append({method.toUpper(), pattern, std::move(handler)});
}

QString FakeSchoolServer::ws_url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(port_) + QLatin1String(FakeChatServer::PATH);
}

bool FakeSchoolServer::take_upgrade(const QByteArray &head, QTcpSocket *socket)
{
    // Upgrades elsewhere go on to the HTTP side, which turns them away.
    const QByteArray target = UpgradeSplittingServer::target_of(head);
    const qsizetype q = target.indexOf('?');
    // Only the part before the query is compared, so "/chat/ws?x=1" is taken too. Returning true
    // means the socket now belongs to the chat.
    if ((q < 0 ? target : target.left(q)) != FakeChatServer::PATH)
        return false;
    chat_.take_upgrade(socket);
    return true;
}

bool FakeSchoolServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = method_name(request.method());
    // The target is taken as it came over the wire, because the encoding of ids matters to pattern
    // routes.
    recorded.target = listener_->take_target(socket);
    if (recorded.target.isEmpty()) {
        // Not seen on the wire (a head the tap could not follow): the parsed address will do.
        const QUrl url = request.url();
        recorded.target = url.path(QUrl::FullyEncoded).toLatin1();
        if (url.hasQuery())
            recorded.target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Recorded before any handler runs, so requests that get a late, cut or missing reply are
    // listed as well.
    requests_.append(recorded);
    emit request_received(recorded);

    const QString route = route_key(recorded.method, recorded.path());
    const QByteArray key = recorded.header(ApiRequests::IDEMPOTENCY_HEADER);
    FakeReply reply;
    // A request without a key goes straight to the handlers and its answer is not kept.
    const auto kept = key.isEmpty() ? kept_answers_.constEnd() : kept_answers_.constFind(key);
    if (kept != kept_answers_.constEnd()) {
        // The same key on the same route gets the first answer again without running the handler.
        // The route is method and decoded path only, so query and body are not compared. On
        // another route the key gets 422.
        reply = kept->route == route ? kept->reply
                                     : FakeReply::error(422, QStringLiteral("IDEMPOTENCY_KEY_REUSED"),
                                                        QStringLiteral("Ключ повтора уже использован другим запросом"));
        ++replayed_answers_;
    } else {
        Handler handler = scripted_.find(recorded);
        if (!handler)
            handler = school_.find(recorded);
        if (!handler)
            handler = fallback_;
        reply = handler(recorded);
        // Silence, 429 and 5xx count as not having acted, so a retry with the same key reaches the
        // handler again. Other answers are kept, including refusals such as 400 or 404.
        const bool acted = !reply.never && reply.status != 429 && reply.status < 500;
        if (!key.isEmpty() && acted) {
            // Kept without its delay and cut, so if the first reply to a POST broke off halfway,
            // the retry gets the complete answer and the handler has still run only once.
            FakeReply whole = reply;
            whole.drop_mid_body = false;
            whole.delay_ms = 0;
            kept_answers_.insert(key, {route, whole});
        }
    }
    // Applied after the answer is stored, so the kept copy stays whole. The mark also works on a
    // repeated answer, and it is used up even when the reply is never sent.
    if (cut_next_.remove(route))
        reply.drop_mid_body = true;
    // True tells the HTTP server the request is dealt with; the socket stays open and the client
    // waits.
    if (reply.never)
        return true;
    if (reply.delay_ms > 0) {
        QPointer<QTcpSocket> guard(socket);
        // Having this server as the timer's context drops the pending reply if the server is
        // destroyed first.
        QTimer::singleShot(reply.delay_ms, this, [this, guard, reply] {
            if (guard) // the client may have given up meanwhile
                write_reply(guard, reply);
        });
    } else {
        write_reply(socket, reply);
    }
    return true;
}

void FakeSchoolServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    write_reply(socket, FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Не найдено")));
}

void FakeSchoolServer::write_reply(QTcpSocket *socket, const FakeReply &reply)
{
    if (reply.drop_mid_body && reply.body.isEmpty()) {
        // Nothing to cut in half: the connection goes before the head does.
        socket->disconnectFromHost();
        return;
    }
    // As servers in front of an API do: without it the last piece of a reply of some tens of
    // kilobytes waits for the client's delayed acknowledgement, 40 ms on loopback.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Gives the full size even for a cut reply: of a 100-byte body, 100 are announced and 50 sent,
    // which is how the client can tell that the reply is incomplete.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (reply.drop_mid_body)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    if (reply.drop_mid_body) {
        socket->write(reply.body.left(reply.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    // The connection is left open after a whole reply, so the client relies on Content-Length to
    // find its end and can reuse the socket.
    socket->write(reply.body);
}
