#include "services/api_outcome.h"

#include "platform/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <optional>

QJsonObject ApiError::to_json() const
{
    if (is_empty())
        return {};
    return QJsonObject{{"code", code}, {"message", message}};
}

ApiError ApiError::from_json(const QJsonObject &object)
{
    return ApiError{object.value("code").toString(), object.value("message").toString()};
}

ApiOutcome ApiOutcome::failure(int status, const QString &code, const QString &message)
{
    return ApiOutcome{false, status, QJsonValue(QJsonValue::Null), ApiError{code, message}};
}

namespace ApiErrors {

ApiError http_error(int status)
{
    return {"HTTP_ERROR", QStringLiteral("Ошибка запроса (HTTP %1)").arg(status), true};
}

namespace {
ApiError status_text(int status)
{
    switch (status) {
    case 400:
    case 422:
        return {"VALIDATION_ERROR", "Проверьте введённые данные"};
    case 401:
        return {"UNAUTHORIZED", "Требуется вход"};
    case 403:
        return {"FORBIDDEN", "Недостаточно прав"};
    case 404:
        return {"NOT_FOUND", "Не найдено"};
    case 409:
        return {"CONFLICT", "Конфликт данных"};
    case 429:
        return {"RATE_LIMITED", "Слишком много запросов, попробуйте позже"};
    case 500:
    case 502:
    case 503:
    case 504:
        return {"SERVER_ERROR", "Сервер недоступен"};
    default:
        return http_error(status);
    }
}
} // namespace

// The client's texts that say no more than the status: a section has a better one of its own.
// Those for a refused input, a busy or a broken server say what to do and stay.
bool says_no_more_than_the_status(const QString &code)
{
    static const QStringList generic{QStringLiteral("UNAUTHORIZED"), QStringLiteral("FORBIDDEN"),
                                     QStringLiteral("NOT_FOUND"), QStringLiteral("CONFLICT"),
                                     QStringLiteral("HTTP_ERROR")};
    return generic.contains(code);
}

ApiError for_status(int status)
{
    ApiError error = status_text(status);
    error.message_is_default = says_no_more_than_the_status(error.code);
    return error;
}

ApiError token_expired()
{
    return {"TOKEN_EXPIRED", "Сессия истекла, войдите снова"};
}
ApiError empty_hook_reply()
{
    return {"UNKNOWN", "Пустой ответ проверки"};
}
ApiError send_failed()
{
    return {"NETWORK_ERROR", "Не удалось отправить запрос"};
}
ApiError empty_reply()
{
    return {"NETWORK_ERROR", "Пустой ответ сервера"};
}
ApiError timeout()
{
    return {"TIMEOUT", "Сервер не ответил вовремя"};
}
ApiError host_not_found()
{
    return {"NETWORK_ERROR", "Не удалось найти сервер (проверьте адрес)"};
}
ApiError connection_failed()
{
    return {"NETWORK_ERROR", "Не удалось подключиться к серверу"};
}
ApiError network_down()
{
    return {"NETWORK_ERROR", "Сеть недоступна"};
}
ApiError reply_too_large()
{
    return {"RESPONSE_TOO_LARGE", "Слишком большой ответ сервера"};
}
ApiError invalid_reply()
{
    return {"INVALID_RESPONSE", "Некорректный ответ сервера"};
}

} // namespace ApiErrors

namespace {

struct Body {
    bool blank = false;
    std::optional<QJsonValue> value; // nullopt when the body is not JSON
};

Body parse_body(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (text.trimmed().isEmpty())
        return {true, QJsonValue(QJsonValue::Null)};
    if (decoder.hasError())
        return {};
    // Scalars are valid JSON bodies too, and QJsonDocument reads only arrays and objects.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return {};
    return {false, doc.array().first()};
}

// The code of the server's error object. One that is null, blank or neither a text nor a
// number counts as absent, so that no failure reaches callers without a code.
QString code_text(const QJsonValue &value)
{
    const QString text = value.isBool() ? QString() : json_text(value, JsonText::AS_STORED);
    return text.trimmed().isEmpty() ? QString() : text;
}

// Whether the client's text for a code the server sent without a usable message says no more
// than the status.
bool message_is_generic(const QString &code)
{
    for (const int known : {400, 401, 403, 404, 409, 429, 500}) {
        const ApiError error = ApiErrors::for_status(known);
        if (error.code == code)
            return error.message_is_default;
    }
    return code != ApiErrors::token_expired().code; // any other code gets "Ошибка запроса (HTTP %d)"
}

// The client's text for a code the server sent without a usable message.
QString message_for(const QString &code, int status)
{
    for (const int known : {400, 401, 403, 404, 409, 429, 500}) {
        const ApiError error = ApiErrors::for_status(known);
        if (error.code == code)
            return error.message;
    }
    if (code == ApiErrors::token_expired().code)
        return ApiErrors::token_expired().message;
    return ApiErrors::http_error(status).message;
}

} // namespace

ApiOutcome record_missing(const ApiOutcome &reply)
{
    ApiOutcome outcome = reply;
    outcome.ok = false;
    outcome.error = ApiErrors::invalid_reply();
    return outcome;
}

ApiOutcome outcome_from_reply(int status, const QByteArray &body)
{
    ApiOutcome outcome;
    outcome.status = status;
    const Body parsed = parse_body(body);
    outcome.data = parsed.value.value_or(QJsonValue(QJsonValue::Null));
    outcome.null_body = !parsed.blank && parsed.value && parsed.value->isNull();
    outcome.ok = status >= 200 && status <= 299;
    if (outcome.ok && !parsed.value) {
        outcome.ok = false;
        outcome.error = ApiErrors::invalid_reply();
        return outcome;
    }
    if (outcome.ok)
        return outcome;

    const QJsonValue server_error = outcome.data.toObject().value("error");
    if (outcome.data.isObject() && server_error.isObject()) {
        const QJsonObject e = server_error.toObject();
        const QString code = code_text(e.value("code"));
        outcome.error.code = code.isEmpty() ? QStringLiteral("HTTP_ERROR") : code;
        // An empty message is passed on as it is: screens put their own text in its place. One
        // that is missing or not a text is no message: the client's own text for the code.
        const QJsonValue message = e.value("message");
        outcome.error.message = message.isString() ? message.toString() : message_for(outcome.error.code, status);
        outcome.error.message_is_default = !message.isString() && message_is_generic(outcome.error.code);
    } else {
        outcome.error = ApiErrors::for_status(status);
    }
    return outcome;
}
