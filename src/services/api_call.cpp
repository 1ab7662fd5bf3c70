/*
 * Builds requests as plain values and carries each one to an outcome, so that callers get failures
 * in the same form as replies. The factories fill an ApiCall, and ApiRoute passes it with its hook
 * and client to send_with, where the way is chosen. A call that cannot leave the device ends there
 * with an outcome from ApiLocal.
 */
#include "services/api_call.h"

#include "services/api_client.h"

#include <QJsonObject>

namespace {

ApiCall make(const char *method, QString path, QJsonValue body, ApiQuery query = {})
{
    ApiCall call;
    call.method = QString::fromLatin1(method);
    call.path = std::move(path);
    call.body = std::move(body);
    call.query = std::move(query);
    return call;
}

} // namespace

ApiCall ApiCall::get(QString path, ApiQuery query)
{
    return make("GET", std::move(path), QJsonValue(QJsonValue::Null), std::move(query));
}

ApiCall ApiCall::post(QString path, QJsonValue body)
{
    return make("POST", std::move(path), std::move(body));
}

ApiCall ApiCall::patch(QString path, QJsonValue body)
{
    return make("PATCH", std::move(path), std::move(body));
}

ApiCall ApiCall::put(QString path, QJsonValue body)
{
    return make("PUT", std::move(path), std::move(body));
}

ApiCall ApiCall::del(QString path, QJsonValue body)
{
    return make("DELETE", std::move(path), std::move(body));
}

ApiCall ApiCall::unsendable()
{
    ApiCall call;
    call.sendable = false;
    return call;
}

ApiCall ApiCall::with_header(const QByteArray &name, const QByteArray &value) const
{
    ApiCall call = *this;
    // An empty name is skipped too. Nothing looks for an earlier header of that name, so adding
    // one twice keeps both.
    if (!name.isEmpty() && !value.isEmpty())
        call.headers.append({name, value});
    return call;
}

namespace ApiLocal {

ApiOutcome unusable_id()
{
    return ApiOutcome::failure(404, QStringLiteral("NOT_FOUND"), ApiErrors::for_status(404).message);
}

ApiOutcome no_client()
{
    const ApiError error = ApiErrors::network_down();
    return ApiOutcome::failure(0, error.code, error.message);
}

bool is_unusable_id(const ApiOutcome &outcome)
{
    // Judged by status and code alone, so a server reply of 404 with "NOT_FOUND" matches as well.
    return !outcome.ok && outcome.status == 404 && outcome.error.code == QLatin1String("NOT_FOUND");
}

} // namespace ApiLocal

ApiRoute::ApiRoute(ApiClient *api, ApiHook hook) : api_(api), hook_(std::move(hook)) {}

QCoro::Task<ApiOutcome> ApiRoute::send(ApiCall call) const
{
    // Not a coroutine itself: the static send_with owns its arguments, so nothing refers back to
    // this route during the wait.
    return send_with(api_, hook_, std::move(call));
}

QCoro::Task<ApiOutcome> ApiRoute::send_direct(ApiCall call) const
{
    return send_with(api_, {}, std::move(call));
}

QCoro::Task<ApiOutcome> ApiRoute::send_with(QPointer<ApiClient> api, ApiHook hook, ApiCall call)
{
    // Checked before the hook, which therefore never sees an unsendable call.
    if (!call.sendable)
        co_return ApiLocal::unusable_id();
    // A hook needs no client, and it is not given the call's headers.
    if (hook)
        co_return co_await hook(call.method, call.path, call.query, call.body);
    if (!api)
        co_return ApiLocal::no_client();
    // The body goes before the query here, the reverse of the hook's order.
    co_return co_await api->request_async(call.method, call.path, call.body, call.query, call.headers);
}
