#pragma once

#include "services/api_outcome.h"
#include "services/api_request.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>

class Clock;
class Config;
class TokenHolder;

// The one way to the school server's REST API. Every call returns an ApiOutcome; an expired
// token is renewed once per request (concurrent requests share one renewal), a rate-limited
// request is repeated after a pause, and any reply at all marks the server reachable.
class ApiClient : public QObject {
    Q_OBJECT
public:
    using TestHook = std::function<QCoro::Task<QJsonObject>(QString method, QString path,
                                                            ApiQuery query, QJsonValue body)>;

    static constexpr int RETRY_PAUSE_MS = 1000;
    static constexpr int MAX_RATE_RETRIES = 2;
    static const QString REFRESH_PATH;

    ApiClient(Config &config, Clock &clock, TokenHolder *tokens, QObject *parent = nullptr);
    ~ApiClient() override;

    // Arguments are taken by value: a caller may start a request without waiting for it.
    QCoro::Task<ApiOutcome> request_async(QString method, QString path,
                                          QJsonValue body = QJsonValue(QJsonValue::Null),
                                          ApiQuery query = {});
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

    // The periodic health probe; screens and the sign-in start and stop it.
    void start_health_monitor(double interval_sec = 30.0);
    void stop_health_monitor();
    bool is_health_monitoring() const { return health_monitoring_; }

    // Reachability as far as it is known (the health monitor keeps it up to date).
    bool health_online() const { return health_online_; }
    int health_latency_ms() const { return health_latency_ms_; }
    bool health_checked() const { return health_checked_; }

    // One attempt over the network: no renewal, no retry, no signals.
    struct Attempt {
        bool reached = false; // a reply arrived, whatever its status
        ApiOutcome outcome;
    };
    QCoro::Task<Attempt> _send_once(ApiRequest request);

signals:
    void request_finished(int req_id, bool ok, const QJsonValue &data, const QJsonObject &error);
    void health_changed(bool online, int latency_ms, const QJsonObject &info);
    // A token renewal has ended; requests waiting for it take its result.
    void token_renewal_ended();

private:
    enum class Renewal { Renewed, Failed, Superseded };
    QCoro::Task<Renewal> _renew();
    void _note_server_alive();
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
    int request_timeout_ms_;
    TestHook test_hook_;

    bool health_online_ = false;
    int health_latency_ms_ = -1;
    bool health_checked_ = false;
    QJsonObject last_health_body_;
    bool health_monitoring_ = false;
};
