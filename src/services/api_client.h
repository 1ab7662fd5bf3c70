#pragma once

#include "services/api_outcome.h"
#include "services/api_request.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>

class AppLifecycle;
class Clock;
class ClockTimer;
class Config;
class TokenHolder;

// The one way to the school server's REST API. Every call returns an ApiOutcome; an expired
// token is renewed once per request (concurrent requests share one renewal), a rate-limited
// request is repeated after a pause, and any reply at all marks the server reachable.
class ApiClient : public QObject {
    Q_OBJECT
public:
    using TestHook =
        std::function<QCoro::Task<QJsonObject>(QString method, QString path, ApiQuery query, QJsonValue body)>;

    static constexpr int RETRY_PAUSE_MS = 1000;
    static constexpr int MAX_RATE_RETRIES = 2;
    static const QString REFRESH_PATH;
    // No reply body is read past this: a reply that grows beyond it (a broken proxy, an
    // endless stream) is cut off at once instead of filling the memory. Callers that download
    // files may raise it for their client.
    static constexpr qint64 MAX_REPLY_BYTES = 16 * 1024 * 1024;

    static const QString HEALTH_PATH;
    static constexpr double HEALTH_TIMEOUT = 4.0;
    static constexpr double HEALTH_DEFAULT_INTERVAL = 30.0;
    static constexpr double HEALTH_MIN_INTERVAL = 3.0;
    static constexpr double HEALTH_MAX_INTERVAL = 300.0;

    // What one health probe found.
    struct HealthCheck {
        bool ok = false; // the reachability
        bool online = false; // the same
        int latency_ms = -1;
        QJsonObject info; // the health body as the server sent it, {} when it was not a record
        ApiError error; // empty when the server was reached
    };

    ApiClient(Config &config, Clock &clock, TokenHolder *tokens, QObject *parent = nullptr);
    ~ApiClient() override;

    // The server's base address as the configuration has it now (photo paths are joined to it).
    QString base_url() const;

    // Arguments are taken by value: a caller may start a request without waiting for it.
    // `headers` go out after the client's own, on every attempt of the call alike.
    QCoro::Task<ApiOutcome> request_async(QString method, QString path, QJsonValue body = QJsonValue(QJsonValue::Null),
                                          ApiQuery query = {}, ApiHeaders headers = {});
    QCoro::Task<ApiOutcome> get_json(QString path, ApiQuery query = {});
    QCoro::Task<ApiOutcome> post_json(QString path, QJsonObject body = {});
    QCoro::Task<ApiOutcome> patch_json(QString path, QJsonObject body = {});
    QCoro::Task<ApiOutcome> delete_json(QString path, QJsonObject body = {});

    QCoro::Task<bool> refresh_access_token();

    QString token() const { return token_; }
    void set_token(const QString &token);
    void clear_token();

    void set_test_hook(TestHook hook);
    void clear_test_hook();
    bool has_test_hook() const { return bool(test_hook_); }

    // Time allowed for one request; the default is Config::API_TIMEOUT. Tests shorten it.
    int request_timeout_ms() const { return request_timeout_ms_; }
    void set_request_timeout_ms(int ms) { request_timeout_ms_ = ms; }
    qint64 max_reply_bytes() const { return max_reply_bytes_; }
    void set_max_reply_bytes(qint64 bytes) { max_reply_bytes_ = qMax<qint64>(1, bytes); }

    // Probes GET /health with its own short time-out. While a probe is on its way, another
    // call answers at once with the state as it stands.
    QCoro::Task<HealthCheck> check_health();
    // The periodic health probe; screens and the sign-in start and stop it. The interval is
    // kept within 3 to 300 seconds, and every call probes once more at once.
    void start_health_monitor(double interval_sec = HEALTH_DEFAULT_INTERVAL);
    void stop_health_monitor();
    bool is_health_monitoring() const;
    double health_interval_sec() const { return health_interval_sec_; }
    // Re-probes whenever the app returns from the background.
    void watch_lifecycle(AppLifecycle &lifecycle);

    // status, mode, version, time (texts of the last health body), online, latency_ms.
    QJsonObject last_health() const;
    // The monitor's settings and state, for the diagnostics card.
    QJsonObject describe() const;

    // Whether a redirect may be followed with the request's headers (the bearer token among
    // them): the same host, and the same scheme and port or plain HTTP moving to HTTPS on the
    // standard ports. Anything else would hand the token to another server.
    static bool redirect_keeps_server(const QUrl &from, const QUrl &to);

    // Reachability as far as it is known (the health monitor keeps it up to date).
    bool health_online() const { return health_online_; }
    int health_latency_ms() const { return health_latency_ms_; }
    bool health_checked() const { return health_checked_; }
    // A probe is on its way: check_health() answers at once with what was known before it.
    bool health_check_running() const { return health_in_flight_; }

    // One attempt over the network: no renewal, no retry, no signals.
    struct Attempt {
        bool reached = false; // a reply arrived, whatever its status
        ApiOutcome outcome;
    };
    QCoro::Task<Attempt> _send_once(ApiRequest request);

signals:
    void request_finished(int req_id, bool ok, const QJsonValue &data, const QJsonObject &error);
    // A probe has begun, or the address changed and what was known about the old one is gone.
    void health_check_started();
    void health_changed(bool online, int latency_ms, const QJsonObject &info);
    // A token renewal has ended; requests waiting for it take its result.
    void token_renewal_ended();

private:
    enum class Renewal { Renewed, Failed, Superseded };
    QCoro::Task<Renewal> _renew();
    void _note_server_alive();
    void _on_address_changed();
    void _schedule_probe();
    HealthCheck _health_snapshot() const;
    static ApiOutcome _outcome_from_hook(const QJsonObject &reply);

    Config &config_;
    Clock &clock_;
    TokenHolder *tokens_;
    QNetworkAccessManager network_;
    QString token_;
    // Changes whenever a sign-in or sign-out replaces the token, so that a renewal that began
    // before never brings its tokens back into the new state.
    quint64 token_generation_ = 0;
    int request_counter_ = 0;
    bool refresh_running_ = false;
    Renewal last_renewal_ = Renewal::Failed; // what the renewal that ended last came to
    int request_timeout_ms_;
    qint64 max_reply_bytes_ = MAX_REPLY_BYTES;
    TestHook test_hook_;
    bool closing_ = false; // set while the client is being destroyed

    bool health_online_ = false;
    int health_latency_ms_ = -1;
    bool health_checked_ = false;
    QJsonObject last_health_body_;
    // Counts the address changes: a reply that comes from an address no longer in force proves
    // nothing about the current one.
    quint64 address_generation_ = 0;
    // Identifies the newest probe; an address change moves it on so that a probe still on its
    // way to the old address is discarded when it returns.
    quint64 health_generation_ = 0;
    bool health_in_flight_ = false;
    bool probe_scheduled_ = false;
    double health_interval_sec_ = HEALTH_DEFAULT_INTERVAL;
    ClockTimer *health_timer_ = nullptr; // "HealthTimer", made on the monitor's first start
};
