#pragma once

#include "services/api_client.h"
#include "services/api_outcome.h"
#include "services/api_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>


// One request to the school server as a value: what a caller builds, a screen's test hook
// sees and the route sends. A call built from an id that cannot be carried in a path is not
// sendable and is answered without a request.
struct ApiCall {
    QString method = QStringLiteral("GET");
    QString path;
    ApiQuery query;
    QJsonValue body = QJsonValue(QJsonValue::Null);
    // Sent as they are after the client's own headers (an Idempotency-Key, say).
    ApiHeaders headers;
    bool sendable = true;

    static ApiCall get(QString path, ApiQuery query = {});
    static ApiCall post(QString path, QJsonValue body = QJsonObject());
    static ApiCall patch(QString path, QJsonValue body = QJsonObject());
    static ApiCall put(QString path, QJsonValue body = QJsonObject());
    static ApiCall del(QString path, QJsonValue body = QJsonValue(QJsonValue::Null));
    // A call whose id was unusable: the route answers it with ApiLocal::unusable_id().
    static ApiCall unsendable();

    // The same call with one more header; an empty value leaves the call as it is.
    ApiCall with_header(const QByteArray &name, const QByteArray &value) const;
};

// Takes the server's place for the calls of one screen in tests: it gets the method, the
// path, the query and the body, and answers the outcome the screen would have had.
using ApiHook = std::function<QCoro::Task<ApiOutcome>(QString method, QString path, ApiQuery query, QJsonValue body)>;

// The failures a call meets before it leaves the device, named once for every caller.
namespace ApiLocal {
// An empty id, "." or "..": no request is sent, and the call is answered as the server
// answers an id it does not hold (404, "NOT_FOUND"), so an offline queue drops it instead of
// keeping it for a retry that could never succeed.
ApiOutcome unusable_id();
// No client to send with (the app is closing, or a screen was built without one): answered
// as an unreachable server (status 0, "NETWORK_ERROR").
ApiOutcome no_client();
bool is_unusable_id(const ApiOutcome &outcome);
} // namespace ApiLocal

// The one road a call takes: through the screen's test hook when one is set, through the
// client otherwise. It holds the client weakly, so a call started by a screen that is freed
// while it waits, or after the client is gone, still ends with an outcome.
class ApiRoute {
public:
    ApiRoute() = default;
    explicit ApiRoute(ApiClient *api, ApiHook hook = {});

    void set_client(ApiClient *api) { api_ = api; }
    ApiClient *client() const { return api_.data(); }
    void set_hook(ApiHook hook) { hook_ = std::move(hook); }
    void clear_hook() { hook_ = {}; }
    bool has_hook() const { return bool(hook_); }

    // Takes the call by value and copies the hook and client before it waits: the route
    // itself may be gone when the reply arrives.
    QCoro::Task<ApiOutcome> send(ApiCall call) const;
    // Past the hook, straight to the client (a download the hook does not stand in for).
    QCoro::Task<ApiOutcome> send_direct(ApiCall call) const;

    static QCoro::Task<ApiOutcome> send_with(QPointer<ApiClient> api, ApiHook hook, ApiCall call);

private:
    QPointer<ApiClient> api_;
    ApiHook hook_;
};
