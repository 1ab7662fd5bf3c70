#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

struct ApiError {
    QString code;
    QString message;
    // The message is the client's own text for the status or the code, put in because the
    // server sent none, and it says no more than the status ("Конфликт данных", "Ошибка запроса
    // (HTTP 418)"): a section that has its own text for that case uses it instead. The client's
    // texts for a refused input, too many requests and a server error are not marked.
    bool message_is_default = false;

    bool is_empty() const { return code.isEmpty() && message.isEmpty(); }
    // The message the server (or the client, for a failure of its own) stated; empty when the
    // message is only the client's default for the status.
    QString stated_message() const { return message_is_default ? QString() : message; }
    // {} when empty, otherwise {"code", "message"}: the form that signals and callers pass on.
    QJsonObject to_json() const;
    static ApiError from_json(const QJsonObject &object);
    // The code and the message; where the message came from does not make two errors differ.
    bool operator==(const ApiError &other) const { return code == other.code && message == other.message; }
};

// What every call to the school server returns; failures are values, never exceptions.
struct ApiOutcome {
    bool ok = false;
    int status = 0; // HTTP status, 0 when no reply arrived
    QJsonValue data; // the parsed body, unchanged; null when empty, not JSON or no reply
    ApiError error; // empty on success
    // The body was the JSON literal `null`. `data` is null then as for a blank body, and a
    // reader tells by this flag a reply that sent nothing from one that sent no record.
    bool null_body = false;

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
// A 2xx reply whose body is not JSON (cut off, a sign-in page of a public network).
ApiError invalid_reply();
} // namespace ApiErrors

// A successful reply that did not hold the record a reader looked for, as a failed call with
// "Некорректный ответ сервера": what it would have replaced stays as it was.
ApiOutcome record_missing(const ApiOutcome &reply);

// Turns a reply that arrived (any status) into the outcome: 2xx is ok, otherwise the server's
// error object, when the body has one, replaces the code and message of the status entirely.
// A 2xx reply whose body is neither blank nor JSON is a failure: what it carries is not what
// was asked for, and nothing must be taken from it.
ApiOutcome outcome_from_reply(int status, const QByteArray &body);
