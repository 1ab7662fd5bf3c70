#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

struct ApiError {
    QString code;
    QString message;

    bool is_empty() const { return code.isEmpty() && message.isEmpty(); }
    // {} when empty, otherwise {"code", "message"}: the form that signals and callers pass on.
    QJsonObject to_json() const;
    static ApiError from_json(const QJsonObject &object);
    bool operator==(const ApiError &) const = default;
};

// What every call to the school server returns; failures are values, never exceptions.
struct ApiOutcome {
    bool ok = false;
    int status = 0; // HTTP status, 0 when no reply arrived
    QJsonValue data; // the parsed body, unchanged; null when empty, not JSON or no reply
    ApiError error; // empty on success

    static ApiOutcome failure(int status, const QString &code, const QString &message);
};

// Query parameters in insertion order; a null value is skipped, a list repeats the name.
using ApiQuery = QList<std::pair<QString, QJsonValue>>;

// The texts of the client's own failures and of statuses without a server error object.
namespace ApiErrors {
ApiError for_status(int status);
ApiError http_error(int status);
ApiError token_expired();
ApiError empty_hook_reply();
ApiError send_failed();
ApiError empty_reply();
ApiError timeout();
ApiError host_not_found();
ApiError connection_failed();
ApiError network_down();
ApiError reply_too_large();
} // namespace ApiErrors

// Turns a reply that arrived (any status) into the outcome: 2xx is ok, otherwise the server's
// error object, when the body has one, replaces the code and message of the status entirely.
ApiOutcome outcome_from_reply(int status, const QByteArray &body);
