/*
 * Works out what one API call sends, without touching the network. build() drives the rest: it
 * settles the method, has build_url() join base, path and query, then adds headers, body and
 * timeout. Query names and values are escaped here, but the path goes in as given, so an id has to
 * pass usable_path_id() and path_segment() before it becomes part of a path.
 */
#include "services/api_request.h"

#include "platform/json_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace ApiRequests {

QByteArray normalize_method(const QString &method)
{
    const QByteArray upper = method.toUpper().toLatin1();
    for (const char *known : {"GET", "POST", "PATCH", "DELETE", "PUT"}) {
        if (upper == known)
            return upper;
    }
    return "GET";
}

QString value_text(const QJsonValue &value)
{
    // Qt's JSON cannot tell 20 from 20.0; both travel as the whole number.
    return json_text(value, JsonText::QUERY);
}

QString build_url(const QString &base, const QString &path, const ApiQuery &query)
{
    // One slash ends up between the two parts: base "host//" gives "host/v1/x" for both "v1/x" and
    // "/v1/x". An empty path leaves "host/".
    QString url = base;
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (!path.startsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    url += path;

    QStringList pairs;
    const auto add = [&pairs](const QString &name, const QJsonValue &value) {
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value_text(value))));
    };
    for (const auto &[name, value] : query) {
        if (value.isNull() || value.isUndefined())
            continue;
        if (value.isArray()) {
            // [1, 2] under "id" becomes "id=1&id=2"; an empty list adds no pair.
            for (const QJsonValue &item : value.toArray())
                add(name, item);
        } else {
            add(name, value);
        }
    }
    if (!pairs.isEmpty())
        url += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    return url;
}

QByteArray user_agent()
{
    // The login journal tells this app's sign-ins from a browser's by the product word.
    const QString version = QCoreApplication::applicationVersion();
    return "Zorvel/" + (version.isEmpty() ? QByteArray("dev") : version.toUtf8()) + " (Qt)";
}

ApiRequest build(const QString &method, const QString &base, const QString &path, const ApiQuery &query,
                 const QJsonValue &body, const QString &bearer_token, int timeout_ms)
{
    ApiRequest request;
    request.method = normalize_method(method);
    request.url = build_url(base, path, query);
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}, {"User-Agent", user_agent()}};
    // Without a token the header is left out, not sent as a bare "Bearer ".
    if (!bearer_token.isEmpty())
        request.headers.append({"Authorization", "Bearer " + bearer_token.toUtf8()});
    // A null body stays nullopt, which differs from an empty object: that one is sent as "{}".
    if (!body.isNull() && !body.isUndefined()) {
        if (body.isObject())
            request.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            request.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        else {
            // QJsonDocument takes only an array or an object at the top, so a scalar is wrapped
            // and the brackets are cut off again: true becomes [true], then true. Compact output
            // ends without a newline, so one byte goes at each end.
            const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
            request.body = wrapped.mid(1, wrapped.size() - 2);
        }
    }
    request.timeout_ms = timeout_ms;
    return request;
}

namespace {
bool is_dot_segment(const QString &id)
{
    return id == QLatin1String(".") || id == QLatin1String("..");
}
} // namespace

QString path_segment(const QString &id)
{
    // Percent-encoding leaves "." alone as an unreserved character, hence the replacement by hand:
    // ".." becomes "%2E%2E".
    if (is_dot_segment(id))
        return QString(id).replace(QLatin1Char('.'), QLatin1String("%2E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

bool usable_path_id(const QString &id)
{
    return !id.isEmpty() && !is_dot_segment(id);
}

} // namespace ApiRequests
