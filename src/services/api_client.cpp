#include "services/api_client.h"

#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/json_text.h"
#include "platform/next_signal.h"
#include "services/config.h"
#include "services/token_holder.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>

const QString ApiClient::REFRESH_PATH = QStringLiteral("/auth/refresh");
const QString ApiClient::HEALTH_PATH = QStringLiteral("/health");

namespace {

// Lets the read buffer pass the reply limit, so that the overrun is seen and the reply ended:
// Qt stops reading somewhat short of the size it is given (measured: about 120 KB short).
constexpr qint64 kReadSlackBytes = 1024 * 1024;

// Same-server redirects followed for one request before it counts as a loop.
constexpr int kMaxRedirects = 10;

// A body past this is read on a worker thread: a school's lists run to megabytes, and reading
// them where the replies arrive would hold up every frame meanwhile. Smaller ones are read at
// once, which costs less than the trip to the worker.
constexpr qsizetype kParseAsideBytes = 64 * 1024;

QCoro::Task<ApiOutcome> read_reply(int status, QByteArray body)
{
    if (body.size() < kParseAsideBytes)
        co_return outcome_from_reply(status, body);
    QFuture<ApiOutcome> reading =
        QtConcurrent::run([status, body = std::move(body)] { return outcome_from_reply(status, body); });
    co_return co_await reading;
}

// Content and server errors still carry a reply with a status; everything else is transport.
bool reply_arrived(QNetworkReply::NetworkError error)
{
    const int value = int(error);
    // Qt reports a 400 reply as an invalid protocol operation, outside the content-error range.
    return error == QNetworkReply::NoError || error == QNetworkReply::ProtocolInvalidOperationError ||
        (value >= 201 && value <= 299) || (value >= 401 && value <= 499);
}

ApiError transport_error(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return ApiErrors::host_not_found();
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return ApiErrors::connection_failed();
    case QNetworkReply::ProtocolUnknownError:
        return ApiErrors::send_failed();
    default:
        return ApiErrors::network_down();
    }
}

// A failure the client states itself, with the status of the reply when there was one.
ApiOutcome failed(const ApiError &error, int status = 0)
{
    return ApiOutcome::failure(status, error.code, error.message);
}

// A member of the health body as text: servers send the version or time as numbers too.
QString health_text(const QJsonObject &body, const char *name)
{
    return json_field(body, name, JsonText::PRECISE);
}

} // namespace

ApiClient::ApiClient(Config &config, Clock &clock, TokenHolder *tokens, QObject *parent)
    : QObject(parent),
      config_(config),
      clock_(clock),
      tokens_(tokens),
      request_timeout_ms_(int(Config::API_TIMEOUT * 1000))
{
    if (tokens_)
        token_ = tokens_->access_token();
    // A followed redirect repeats every header, the bearer token included: each one is checked
    // against redirect_keeps_server before it is followed.
    network_.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(&config_, &Config::address_changed, this, &ApiClient::_on_address_changed);
}

ApiClient::~ApiClient()
{
    // Replies still on their way would be deleted with the network manager without ever
    // finishing, and the calls awaiting them would hang for good; ending them here lets every
    // such call return, and the flag keeps them from touching a client that is going away.
    closing_ = true;
    stop_health_monitor();
    const auto replies = network_.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

void ApiClient::set_token(const QString &token)
{
    if (token == token_)
        return;
    token_ = token;
    ++token_generation_;
}

void ApiClient::clear_token()
{
    token_.clear();
    ++token_generation_;
}

void ApiClient::set_test_hook(TestHook hook)
{
    test_hook_ = std::move(hook);
}

void ApiClient::clear_test_hook()
{
    test_hook_ = nullptr;
}

QCoro::Task<ApiOutcome> ApiClient::get_json(QString path, ApiQuery query)
{
    co_return co_await request_async(QStringLiteral("GET"), std::move(path), QJsonValue(QJsonValue::Null),
                                     std::move(query));
}

QCoro::Task<ApiOutcome> ApiClient::post_json(QString path, QJsonObject body)
{
    co_return co_await request_async(QStringLiteral("POST"), std::move(path), body);
}

QCoro::Task<ApiOutcome> ApiClient::patch_json(QString path, QJsonObject body)
{
    co_return co_await request_async(QStringLiteral("PATCH"), std::move(path), body);
}

QCoro::Task<ApiOutcome> ApiClient::delete_json(QString path, QJsonObject body)
{
    co_return co_await request_async(QStringLiteral("DELETE"), std::move(path), body);
}

QCoro::Task<ApiClient::Attempt> ApiClient::_send_once(ApiRequest request)
{
    const QUrl url = QUrl::fromEncoded(request.url.toUtf8(), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return Attempt{false, failed(ApiErrors::send_failed())};

    if (closing_) // a caller woken by the shutdown must not start what nobody will end
        co_return Attempt{false, failed(ApiErrors::network_down())};

    QNetworkRequest net_request(url);
    for (const auto &[name, value] : request.headers)
        net_request.setRawHeader(name, value);
    QNetworkReply *reply = request.body ? network_.sendCustomRequest(net_request, request.method, *request.body)
                                        : network_.sendCustomRequest(net_request, request.method);
    if (!reply)
        co_return Attempt{false, failed(ApiErrors::send_failed())};

    // Qt reports its own transfer time-out exactly like an abort, so the time-out is ours.
    auto timed_out = std::make_shared<bool>(false);
    ClockTimer *timer = clock_.create_timer(reply);
    timer->set_single_shot(true);
    connect(timer, &ClockTimer::timeout, reply, [reply, timed_out] {
        *timed_out = true;
        reply->abort();
    });
    timer->start(request.timeout_ms);

    auto refused_redirect = std::make_shared<int>(0); // the status of a redirect not followed
    // A redirect loop is counted here; Qt may also end one early, on its own, as a reply
    // without error whose status is an interim one ("HTTP 100"). Both are failed requests.
    auto redirects = std::make_shared<int>(0);
    connect(reply, &QNetworkReply::redirected, reply, [reply, url, refused_redirect, redirects](const QUrl &target) {
        if (++*redirects > kMaxRedirects) {
            reply->abort();
            return;
        }
        if (redirect_keeps_server(url, url.resolved(target))) {
            emit reply->redirectAllowed();
            return;
        }
        *refused_redirect = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->abort();
    });

    // Qt keeps the whole body in memory until it is read: the limit is watched as it arrives,
    // and a declared length above it ends the reply before its body comes.
    auto too_large = std::make_shared<bool>(false);
    const qint64 limit = max_reply_bytes_;
    const auto watch_size = [reply, limit, too_large] {
        if (*too_large)
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->bytesAvailable() > limit || (declared.isValid() && declared.toLongLong() > limit)) {
            *too_large = true;
            reply->abort();
        }
    };
    // Past the limit the transport stops reading from the network until the reply is ended,
    // so that what is on its way meanwhile is not piled up either.
    reply->setReadBufferSize(limit + kReadSlackBytes);
    connect(reply, &QNetworkReply::metaDataChanged, reply, watch_size);
    connect(reply, &QNetworkReply::readyRead, reply, watch_size);

    co_await reply;
    timer->stop();
    if (closing_) {
        reply->deleteLater();
        co_return Attempt{false, failed(ApiErrors::network_down())};
    }

    const QVariant status_attr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = status_attr.isValid() ? status_attr.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    Attempt attempt;
    QByteArray body;
    bool read_body = false;
    if (*too_large) {
        attempt.reached = true;
        attempt.outcome = failed(ApiErrors::reply_too_large(), status);
    } else if (*timed_out) {
        attempt.outcome = failed(ApiErrors::timeout(), status);
    } else if (*redirects > kMaxRedirects || error == QNetworkReply::TooManyRedirectsError ||
               (*redirects > 0 && status_attr.isValid() && status < 200)) {
        attempt.outcome = failed(ApiErrors::network_down());
    } else if (*refused_redirect) {
        // A redirect that would carry the token to another server is still the server's reply.
        attempt.reached = true;
        attempt.outcome = outcome_from_reply(*refused_redirect, QByteArray());
    } else if (reply_arrived(error) && status_attr.isValid()) {
        attempt.reached = true;
        body = reply->readAll();
        read_body = true;
    } else if (error == QNetworkReply::NoError) {
        attempt.outcome = failed(ApiErrors::empty_reply());
    } else {
        attempt.outcome = failed(transport_error(error), status);
    }
    reply->deleteLater();
    // Nothing of the client is touched past this wait: it may be gone when the body is read,
    // and the callers check for that.
    if (read_body) {
        QCoro::Task<ApiOutcome> reading = read_reply(status, std::move(body));
        attempt.outcome = co_await std::move(reading);
    }
    co_return attempt;
}

bool ApiClient::redirect_keeps_server(const QUrl &from, const QUrl &to)
{
    if (!to.isValid() || to.host().compare(from.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString from_scheme = from.scheme().toLower();
    const QString to_scheme = to.scheme().toLower();
    if (from_scheme == to_scheme)
        return from.port(from_scheme == QLatin1String("https") ? 443 : 80) ==
            to.port(to_scheme == QLatin1String("https") ? 443 : 80);
    // The common move of a plain address to its secure form on the standard ports.
    return from_scheme == QLatin1String("http") && to_scheme == QLatin1String("https") && from.port(80) == 80 &&
        to.port(443) == 443;
}

ApiOutcome ApiClient::_outcome_from_hook(const QJsonObject &reply)
{
    if (reply.isEmpty())
        return failed(ApiErrors::empty_hook_reply());
    if (!reply.contains("ok") && !reply.contains("error"))
        return ApiOutcome{true, 200, reply, {}};

    ApiOutcome outcome;
    outcome.ok = reply.value("ok").toBool(false);
    outcome.status = reply.contains("status") ? reply.value("status").toInt() : (outcome.ok ? 200 : 400);
    outcome.data = reply.contains("data") ? reply.value("data") : QJsonValue(QJsonValue::Null);
    if (reply.value("error").isObject())
        outcome.error = ApiError::from_json(reply.value("error").toObject());
    if (!outcome.ok && outcome.error.is_empty())
        outcome.error = ApiErrors::http_error(outcome.status);
    return outcome;
}

QCoro::Task<ApiOutcome> ApiClient::request_async(QString method, QString path, QJsonValue body, ApiQuery query,
                                                 ApiHeaders headers)
{
    const int req_id = ++request_counter_;
    QPointer<ApiClient> self(this);

    if (test_hook_) {
        const TestHook hook = test_hook_; // the hook may be replaced while this call waits
        const QJsonObject reply = co_await hook(method, path, query, body);
        const ApiOutcome outcome = _outcome_from_hook(reply);
        if (!self || self->closing_)
            co_return outcome;
        if (outcome.ok)
            _note_server_alive();
        emit request_finished(req_id, outcome.ok, outcome.data, outcome.error.to_json());
        co_return outcome;
    }

    int rate_retries = 0;
    bool renewal_used = false;
    ApiOutcome outcome;
    // A repetition goes out only under the sign-in the call began with: after a sign-out or
    // another user's sign-in it would carry the new token and hand that user's data back to
    // the old caller.
    const quint64 started_under = token_generation_;
    for (bool first = true;; first = false) {
        if (!first && token_generation_ != started_under) {
            outcome = failed(ApiErrors::token_expired(), 401);
            break;
        }
        // Rebuilt for every attempt: a repetition uses the address and token in force now.
        ApiRequest request =
            ApiRequests::build(method, config_.api_base_url(), path, query, body, token_, request_timeout_ms_);
        request.headers.append(headers);
        const quint64 address = address_generation_;
        const quint64 sign_in = token_generation_;
        const Attempt attempt = co_await _send_once(request);
        if (!self || self->closing_)
            co_return attempt.outcome;
        outcome = attempt.outcome;
        if (attempt.reached && address == address_generation_)
            _note_server_alive();

        if (outcome.error.code == QLatin1String("TOKEN_EXPIRED")) {
            Renewal renewal = Renewal::Failed;
            // Sent under a sign-in that has since ended or been replaced: renewing with the
            // present refresh token would repeat it for another sign-in, and a failed renewal
            // would sign out a user who never made it.
            if (sign_in != token_generation_)
                renewal = Renewal::Superseded;
            else if (!renewal_used) {
                renewal_used = true;
                renewal = co_await _renew();
                if (!self || self->closing_)
                    co_return outcome;
                if (renewal == Renewal::Renewed)
                    continue;
            }
            // A renewal overtaken by a sign-out or a new sign-in must not sign anybody out.
            if (renewal == Renewal::Failed && tokens_)
                tokens_->force_logout();
            outcome = failed(ApiErrors::token_expired(), 401);
            break;
        }
        if (outcome.error.code == QLatin1String("RATE_LIMITED") && rate_retries < MAX_RATE_RETRIES) {
            ++rate_retries;
            co_await clock_.sleep(RETRY_PAUSE_MS);
            if (!self || self->closing_)
                co_return outcome;
            continue;
        }
        break;
    }
    emit request_finished(req_id, outcome.ok, outcome.data, outcome.error.to_json());
    co_return outcome;
}

QCoro::Task<bool> ApiClient::refresh_access_token()
{
    co_return co_await _renew() == Renewal::Renewed;
}

QCoro::Task<ApiClient::Renewal> ApiClient::_renew()
{
    QPointer<ApiClient> self(this);
    if (refresh_running_) {
        // Wait for the running renewal itself; it is bounded by its own request time-out.
        const quint64 generation = token_generation_;
        co_await next_signal(this, &ApiClient::token_renewal_ended);
        if (!self || self->closing_)
            co_return Renewal::Failed;
        // A sign-in that changed meanwhile is not this waiter's; a renewal that failed has
        // already signed out, once for all its waiters.
        if (generation != token_generation_ || last_renewal_ != Renewal::Renewed || token_.isEmpty())
            co_return Renewal::Superseded;
        co_return Renewal::Renewed;
    }
    if (!tokens_ || tokens_->refresh_token().isEmpty())
        co_return Renewal::Failed;

    refresh_running_ = true;
    const quint64 generation = token_generation_;
    const QString refresh = tokens_->refresh_token();
    const ApiRequest request = ApiRequests::build(QStringLiteral("POST"), config_.api_base_url(), REFRESH_PATH, {},
                                                  QJsonObject{{"refreshToken", refresh}}, token_, request_timeout_ms_);
    const Attempt attempt = co_await _send_once(request);
    if (!self)
        co_return Renewal::Failed;
    refresh_running_ = false;
    if (closing_) {
        // The requests waiting for this renewal end with it instead of waiting for good.
        last_renewal_ = Renewal::Failed;
        emit token_renewal_ended();
        co_return Renewal::Failed;
    }

    Renewal result = Renewal::Failed;
    const QJsonObject data = attempt.outcome.data.toObject();
    const QString access = data.value("accessToken").toString();
    if (generation != token_generation_) {
        result = Renewal::Superseded;
    } else if (attempt.outcome.ok && attempt.outcome.data.isObject() && !access.isEmpty()) {
        const QString new_refresh = data.value("refreshToken").toString();
        token_ = access;
        tokens_->set_tokens(access, new_refresh.isEmpty() ? refresh : new_refresh);
        result = Renewal::Renewed;
    }
    last_renewal_ = result;
    emit token_renewal_ended();
    co_return result;
}

void ApiClient::_note_server_alive()
{
    if (health_online_)
        return;
    health_online_ = true;
    health_latency_ms_ = -1;
    health_checked_ = true;
    emit health_changed(true, -1, last_health_body_);
}

QCoro::Task<ApiClient::HealthCheck> ApiClient::check_health()
{
    if (health_in_flight_)
        co_return _health_snapshot();

    QPointer<ApiClient> self(this);
    health_in_flight_ = true;
    const quint64 generation = ++health_generation_;
    emit health_check_started();
    if (!self || self->closing_)
        co_return HealthCheck{};
    const qint64 started_ms = clock_.monotonic_ms();

    // No bearer header: the health of the server is nobody's secret, and the token is.
    const ApiRequest request = ApiRequests::build(QStringLiteral("GET"), config_.api_base_url(), HEALTH_PATH, {},
                                                  QJsonValue(QJsonValue::Null), QString(), int(HEALTH_TIMEOUT * 1000));
    const Attempt attempt = co_await _send_once(request);

    HealthCheck check;
    // A 2xx answer proves the server reachable whatever its body says.
    check.online =
        attempt.reached && (attempt.outcome.ok || attempt.outcome.error.code == ApiErrors::invalid_reply().code);
    check.ok = check.online;
    check.info = attempt.outcome.data.isObject() ? attempt.outcome.data.toObject() : QJsonObject();
    check.error = check.online ? ApiError() : attempt.outcome.error;
    if (!self || self->closing_)
        co_return check;
    if (generation != health_generation_)
        co_return _health_snapshot(); // the answer of an address no longer in force

    health_in_flight_ = false;
    check.latency_ms = check.online ? int(qMax<qint64>(0, clock_.monotonic_ms() - started_ms)) : -1;
    last_health_body_ = check.info;
    health_online_ = check.online;
    health_latency_ms_ = check.latency_ms;
    health_checked_ = true;
    emit health_changed(check.online, check.latency_ms, check.info);
    co_return check;
}

ApiClient::HealthCheck ApiClient::_health_snapshot() const
{
    HealthCheck snapshot;
    snapshot.ok = health_online_;
    snapshot.online = health_online_;
    snapshot.latency_ms = health_latency_ms_;
    snapshot.info = last_health_body_;
    return snapshot;
}

void ApiClient::_schedule_probe()
{
    // Several requests within one turn of the event loop make one probe.
    if (probe_scheduled_)
        return;
    probe_scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            probe_scheduled_ = false;
            check_health();
        },
        Qt::QueuedConnection);
}

void ApiClient::_on_address_changed()
{
    ++address_generation_;
    ++health_generation_;
    health_in_flight_ = false;
    health_online_ = false;
    health_latency_ms_ = -1;
    health_checked_ = false;
    last_health_body_ = QJsonObject();
    emit health_check_started();
    _schedule_probe();
}

void ApiClient::start_health_monitor(double interval_sec)
{
    if (std::isnan(interval_sec))
        interval_sec = HEALTH_DEFAULT_INTERVAL;
    health_interval_sec_ = std::clamp(interval_sec, HEALTH_MIN_INTERVAL, HEALTH_MAX_INTERVAL);
    const qint64 period_ms = qRound64(health_interval_sec_ * 1000);
    if (!health_timer_) {
        health_timer_ = clock_.create_timer(this);
        health_timer_->setObjectName(QStringLiteral("HealthTimer"));
        connect(health_timer_, &ClockTimer::timeout, this, [this] { check_health(); });
    }
    if (health_timer_->is_active())
        health_timer_->set_interval_ms(period_ms);
    else
        health_timer_->start(period_ms);
    _schedule_probe();
}

void ApiClient::stop_health_monitor()
{
    if (health_timer_)
        health_timer_->stop();
}

bool ApiClient::is_health_monitoring() const
{
    return health_timer_ && health_timer_->is_active();
}

void ApiClient::watch_lifecycle(AppLifecycle &lifecycle)
{
    connect(&lifecycle, &AppLifecycle::resumed, this, &ApiClient::_schedule_probe, Qt::UniqueConnection);
}

QJsonObject ApiClient::last_health() const
{
    return QJsonObject{
        {"status", health_text(last_health_body_, "status")},
        {"mode", health_text(last_health_body_, "mode")},
        {"version", health_text(last_health_body_, "version")},
        {"time", health_text(last_health_body_, "time")},
        {"online", health_online_},
        {"latency_ms", health_latency_ms_},
    };
}

QJsonObject ApiClient::describe() const
{
    return QJsonObject{
        {"health_interval_sec", health_interval_sec_},
        {"health_default_interval_sec", HEALTH_DEFAULT_INTERVAL},
        {"health_timeout_sec", HEALTH_TIMEOUT},
        {"health_monitoring", is_health_monitoring()},
        {"health_online", health_online_},
        {"health_latency_ms", health_latency_ms_},
    };
}

QString ApiClient::base_url() const
{
    return config_.api_base_url();
}
