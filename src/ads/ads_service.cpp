/*
 * Starts the advert plugin, decides when an interstitial may follow an app event, and passes
 * advert and banner calls on to its helpers. Calls such as show_rewarded() and describe() act on
 * the shared instance when there is one, so counters and errors stay in one place. An instance
 * starts its initialisation at most once, and requests go through only after that has succeeded.
 * Paced interstitials come from named events or from foreground time, which a session timer
 * counts.
 */
#include "ads/ads_service.h"

#include "ads/ads_banner.h"
#include "ads/ads_requests.h"
#include "ads/ads_watchdog.h"
#include "platform/app_lifecycle.h"
#include "platform/clock.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

// A QPointer turns null when the shared service is destroyed, so get_instance() then returns null
// and not a dangling pointer.
QPointer<AdsService> g_shared;

QString yes_no(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// requests_ is built from *link_, *watchdog_, state_ and last_error_, and banner_ from *link_, so
// the class must declare link_ and watchdog_ ahead of both. The lambda writes
// this->signed_in_student() because the constructor parameter of the same name hides the method.
AdsService::AdsService(PluginRegistry &plugins, Clock &clock, DataFolder data, std::function<bool()> signed_in_student,
                       QObject *parent)
    : QObject(parent),
      clock_(clock),
      data_(data),
      signed_in_student_(std::move(signed_in_student)),
      state_(std::move(data), clock),
      link_(new AdsPluginLink(plugins, this)),
      watchdog_(new AdsWatchdog(clock, this)),
      requests_(new AdsRequests(*link_, *watchdog_, state_, last_error_, this)),
      banner_(new AdsBanner(
          *link_, units_,
          [this] { return AdsRules::banner_available(is_available(), this->signed_in_student(), units_.banner); },
          this))
{
    setObjectName(QStringLiteral("AdsService"));
    connect(requests_, &AdsRequests::rewarded_granted, this, &AdsService::rewarded_granted);
    connect(requests_, &AdsRequests::ad_unavailable, this, &AdsService::ad_unavailable);
    connect(requests_, &AdsRequests::interstitial_closed, this, &AdsService::interstitial_closed);
    connect(requests_, &AdsRequests::ad_closed, this, &AdsService::ad_closed);
    connect(banner_, &AdsBanner::changed, this, &AdsService::banner_changed);
    connect(banner_, &AdsBanner::failed, this, [this](const QString &text) { last_error_ = text; });
    connect(watchdog_, &AdsWatchdog::expired, this, &AdsService::_on_watchdog);
    _connect_link();
}

AdsService::~AdsService() = default;

AdsService *AdsService::get_instance()
{
    return g_shared.data();
}

void AdsService::maybe_interstitial(const QString &reason)
{
    if (AdsService *shared = get_instance())
        shared->pace(reason);
}

void AdsService::make_shared()
{
    g_shared = this;
}

void AdsService::start()
{
    // Without the plugin the five-minute count stays at 0, so no timer is needed.
    if (!is_available())
        return;
    if (!session_timer_) {
        session_timer_ = clock_.create_timer(this);
        connect(session_timer_, &ClockTimer::timeout, this, &AdsService::_on_session_tick);
        last_tick_ms_ = clock_.monotonic_ms();
        if (!in_background_)
            session_timer_->start(SESSION_TICK_MS);
    }
    // Queued, so this call cannot emit init_ready before start() returns. A repeated start() keeps
    // the first timer, and init_started_ turns its extra initialisation away.
    QMetaObject::invokeMethod(this, &AdsService::init_sdk, Qt::QueuedConnection);
}

AdsService *AdsService::target()
{
    AdsService *shared = get_instance();
    return shared ? shared : this;
}

void AdsService::init_sdk()
{
    target()->_init_sdk();
}

void AdsService::show_rewarded()
{
    target()->_show_now(Kind::Rewarded);
}

void AdsService::show_interstitial_now()
{
    target()->_show_now(Kind::Interstitial);
}

void AdsService::show_banner()
{
    target()->banner_->show();
}

void AdsService::hide_banner()
{
    target()->banner_->hide();
}

bool AdsService::signed_in_student() const
{
    return signed_in_student_ && signed_in_student_();
}

void AdsService::_connect_link()
{
    connect(link_, &AdsPluginLink::initialized, this, &AdsService::_init_success);
    connect(link_, &AdsPluginLink::init_failed, this, [this](const QString &text) {
        const QString reason = text.trimmed();
        _init_failure(reason.isEmpty() ? AdsRules::NOT_INITED_TEXT : reason);
    });
    connect(link_, &AdsPluginLink::error, this, [this](const QString &text) {
        // Only recorded: this event ends neither the initialisation nor a request, and a blank
        // text keeps the earlier error.
        if (!text.trimmed().isEmpty())
            last_error_ = text.trimmed();
    });
    connect(link_, &AdsPluginLink::ads_only_finished, this, &AdsService::_on_ads_only_result);
}

void AdsService::_read_units()
{
    units_ = AdsUnits::read(data_);
    // The file is read at every paced event: a line stays one warning until it changes.
    for (const QString &key : units_.unreadable_keys) {
        if (!warned_unreadable_keys_.contains(key))
            qCWarning(lcAds,
                      "[ADS] %s: значение ключа %s не прочитано (текст пишется в кавычках), "
                      "используется значение по умолчанию",
                      qPrintable(AdsUnits::CONFIG_FILE), qPrintable(key));
    }
    // The list is replaced, not extended, so a key that was mended and breaks again gives a new
    // warning.
    warned_unreadable_keys_ = units_.unreadable_keys;
}

// --- Initialisation -------------------------------------------------------------------------

void AdsService::_init_sdk()
{
    if (init_started_)
        return;
    // Not reset on failure, so a failed initialisation is not started again. A success event that
    // arrives after the time limit can still complete it.
    init_started_ = true;
    _read_units();

    if (!is_available() || !link_->find_node()) {
        _init_failure(AdsRules::NO_PLUGIN_TEXT);
        return;
    }
    link_->apply_units(units_);
    // Listening comes before the plugin is asked to initialise; an outcome reported from inside
    // that call would otherwise be lost.
    link_->listen_to_init_events();

    if (link_->node_initialized()) {
        _init_success();
        return;
    }
    // Set before the plugin starts, because an immediate outcome clears both the flag and the time
    // limit. Set afterwards, they would outlive the initialisation they belong to.
    init_pending_ = true;
    watchdog_->arm(AdsRules::NOT_INITED_TEXT, AdsRules::INIT_TIMEOUT_SEC);

    if (!units_.analytics_key.isEmpty()) {
        link_->initialize();
        return;
    }
    if (!link_->offers_ads_only_init()) {
        _init_failure(QStringLiteral("плагин без метода ") + AdsPluginLink::ADS_ONLY_INIT_METHOD);
        return;
    }
    link_->start_ads_only_init();
}

void AdsService::_on_ads_only_result(bool success, const QString &message)
{
    if (!success) {
        _init_failure(message.isEmpty() ? AdsPluginLink::ADS_ONLY_INIT_METHOD + QStringLiteral(" failed") : message);
        return;
    }
    if (link_->has_node() && is_available()) {
        link_->hand_native_to_node();
        link_->apply_units(units_);
    }
    _init_success();
}

void AdsService::_init_success()
{
    if (inited_)
        return;
    init_pending_ = false;
    watchdog_->disarm();
    // A success event is not enough: the node must confirm it, or the outcome becomes a failure.
    if (!link_->node_initialized()) {
        _init_failure(AdsRules::NOT_INITED_TEXT);
        return;
    }
    init_error_.clear();
    link_->set_debug(units_.debug);
    // The advert events are connected and inited_ is set before init_ready goes out, so a slot
    // that requests an advert at once is let through and its events arrive.
    link_->listen_to_ad_events();
    inited_ = true;
    emit init_ready(true);
    qCInfo(lcAds, "[ADS] init ok: fullscreen=%s rewarded=%s banner=%s demo=%s debug=%s",
           qPrintable(units_.interstitial), qPrintable(units_.rewarded), qPrintable(units_.banner),
           qPrintable(yes_no(units_.demo_mode)), qPrintable(yes_no(units_.debug)));
    banner_->preload();
}

void AdsService::_init_failure(const QString &reason)
{
    // Success is final: a failure the plugin reports after it (a stray init-failed event, a late
    // answer of the ads-only initialisation) must not take a working service down.
    if (inited_)
        return;
    init_pending_ = false;
    watchdog_->disarm();
    init_error_ = reason;
    last_error_ = reason;
    emit init_ready(false);
    qCInfo(lcAds, "[ADS] init failed: %s", qPrintable(reason));
}

// --- Requests -------------------------------------------------------------------------------

bool AdsService::_ready_for_request()
{
    if (!is_available()) {
        last_error_ = AdsRules::NO_PLUGIN_TEXT;
        return false;
    }
    // Starts the initialisation if nothing has yet. When the plugin answers only later, this call
    // returns false, so the request fails and is not queued.
    _init_sdk();
    if (inited_ && link_->has_node())
        return true;
    if (last_error_.isEmpty())
        last_error_ = init_error_.isEmpty() ? AdsRules::NOT_INITED_TEXT : init_error_;
    return false;
}

// Direct requests skip the pacing and the student check, yet an interstitial opened this way is
// counted and so holds paced ones back.
void AdsService::_show_now(Kind kind)
{
    if (!_ready_for_request()) {
        requests_->report_unavailable(last_error_);
        return;
    }
    requests_->request(kind, false);
}

// One time limit covers initialisation and requests; a pending initialisation comes first.
void AdsService::_on_watchdog(const QString &reason)
{
    if (init_pending_) {
        _init_failure(reason);
        return;
    }
    requests_->expire(reason);
}

// --- Pacing ---------------------------------------------------------------------------------

void AdsService::pace(const QString &reason_text)
{
    const QString reason = reason_text.trimmed();
    if (reason.isEmpty() || !is_available() || !signed_in_student())
        return;
    _read_units();
    // Counted before the verdict, so a refused event still advances the cadence: ticket_finished
    // events 1 and 2 are off cadence and the third may show (3 % 3 = 0). A slot_booked event with
    // count 4 and the last opening 30 s ago passes its 20 s cooldown and shows if today's openings
    // are below 6.
    const AdsStateFile::Counted counted = state_.count_event(reason);
    if (AdsRules::pace(reason, counted.count, counted.shown, state_.now(), state_.today()) != AdsRules::Pace::Show)
        return;
    if (!_ready_for_request())
        return; // silent: no report
    requests_->request(Kind::Interstitial, true);
}

void AdsService::watch_lifecycle(AppLifecycle &lifecycle)
{
    connect(&lifecycle, &AppLifecycle::backgrounded, this, &AdsService::_on_backgrounded, Qt::UniqueConnection);
    connect(&lifecycle, &AppLifecycle::resumed, this, &AdsService::_on_resumed, Qt::UniqueConnection);
    // A move to the background before the connections above went unheard, so the state is checked
    // once here.
    const Qt::ApplicationState state = lifecycle.state();
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        _on_backgrounded();
}

void AdsService::_on_session_tick()
{
    _count_session_time(true);
}

void AdsService::_on_backgrounded()
{
    if (in_background_)
        return;
    // The foreground time since the last tick still counts; no advert opens on the way out.
    _count_session_time(false);
    // Set after the counting, because _count_session_time() adds nothing while this flag is true.
    in_background_ = true;
    if (session_timer_)
        session_timer_->stop();
}

void AdsService::_on_resumed()
{
    if (!in_background_)
        return;
    in_background_ = false;
    // The time away is not measured: the first tick back counts from here.
    last_tick_ms_ = clock_.monotonic_ms();
    if (session_timer_)
        session_timer_->start(SESSION_TICK_MS);
}

void AdsService::_count_session_time(bool may_pace)
{
    const qint64 now_ms = clock_.monotonic_ms();
    const double delta = double(now_ms - last_tick_ms_) / 1000.0;
    // Moved on ahead of the early returns, so time spent signed out or uninitialised is not added
    // later in one lump.
    last_tick_ms_ = now_ms;
    if (in_background_ || get_instance() != this)
        return;
    if (!is_available() || !signed_in_student()) {
        // Losing the student or the plugin restarts the count, while a missing initialisation
        // below only pauses it.
        timer_seconds_ = 0.0;
        return;
    }
    if (!inited_)
        return;
    timer_seconds_ += std::max(0.0, delta);
    // At 299.5 s a further 1 s gives 300.5: the count restarts from 0 even if pace() then refuses.
    // Time that passes 300 on the way to the background is kept, so the first eligible tick after
    // the return paces.
    if (may_pace && timer_seconds_ >= AdsRules::SESSION_AD_INTERVAL) {
        timer_seconds_ = 0.0;
        pace(AdsRules::REASON_SESSION);
    }
}

// --- Banner and status ----------------------------------------------------------------------

bool AdsService::is_banner_available() const
{
    return banner_->is_available();
}

bool AdsService::is_banner_ready() const
{
    return banner_->is_loaded();
}

bool AdsService::is_banner_visible() const
{
    return banner_->is_visible();
}

double AdsService::banner_reserve() const
{
    if (!is_banner_available())
        return 0.0;
    // A width of 400 reserves 112 (400 * 0.28), and 1000 is capped at 260. Without a width
    // callback the width is 0, which gives the minimum of 90.
    return AdsRules::banner_reserve_for_width(view_width_ ? view_width_() : 0.0);
}

// limiter_left_sec uses the general cooldown of 180 s: 50 s after an opening it reads 130,
// although a slot_booked event is already past its own 20 s.
QJsonObject AdsService::describe()
{
    AdsService *self = target();
    self->_read_units();
    const AdsRules::Shown shown = self->state_.shown();
    return QJsonObject{
        {QStringLiteral("available"), self->is_available()},
        {QStringLiteral("inited"), self->inited_},
        {QStringLiteral("debug"), self->units_.debug},
        {QStringLiteral("demo_mode"), self->units_.demo_mode},
        {QStringLiteral("last_error"), self->last_error_},
        {QStringLiteral("last_shown_at"), shown.last_shown_at},
        {QStringLiteral("shown_today"), AdsRules::today_count(shown, self->state_.today())},
        {QStringLiteral("limiter_left_sec"), AdsRules::limiter_left_sec(shown, self->state_.now())},
        {QStringLiteral("banner_id"), self->units_.banner},
        {QStringLiteral("banner_available"), self->is_banner_available()},
        {QStringLiteral("banner_loaded"), self->is_banner_ready()},
        {QStringLiteral("banner_visible"), self->is_banner_visible()},
    };
}
