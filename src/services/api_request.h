#pragma once

#include "services/api_outcome.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Extra request headers, in the order they are sent.
using ApiHeaders = QList<std::pair<QByteArray, QByteArray>>;

// What one attempt sends, computed apart from the transport so that it can be checked
// without a network.
struct ApiRequest {
    QByteArray method;
    QString url; // already percent-encoded
    ApiHeaders headers;
    std::optional<QByteArray> body;
    int timeout_ms = 0;
};

namespace ApiRequests {

// Carries a queued change's own id on every try of it, so that a server that acted on a try
// whose answer was lost answers the next one with that answer instead of acting again.
inline const QByteArray IDEMPOTENCY_HEADER = "Idempotency-Key";

// "GET", "POST", "PATCH", "DELETE" or "PUT" in any letter case; anything else is a GET.
QByteArray normalize_method(const QString &method);
// A query value as it travels: texts as they are, whole numbers without a fraction,
// true/false, records and lists as compact JSON.
QString value_text(const QJsonValue &value);
QString build_url(const QString &base, const QString &path, const ApiQuery &query = {});
// An id as one segment of a request path: every byte but the unreserved ones escaped, so "/"
// and "?" cannot change the target. A dot segment is escaped too but must never be sent
// (usable_path_id), since URLs decode "%2E" back and it would climb out of its place.
QString path_segment(const QString &id);
// False for an empty id (it would leave "//" and reach the collection) and for "." and "..".
bool usable_path_id(const QString &id);
// "Zorvel/<version> (Qt)": the product word is what the login journal recognises the app by.
QByteArray user_agent();
ApiRequest build(const QString &method, const QString &base, const QString &path, const ApiQuery &query,
                 const QJsonValue &body, const QString &bearer_token, int timeout_ms);

} // namespace ApiRequests
