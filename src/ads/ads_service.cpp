#include "ads/ads_service.h"

#include "platform/clock.h"
#include "platform/ini_store.h"
#include "platform/plugin_registry.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcAds, "zorvel.ads")

#ifndef ZORVEL_ADS_INTERSTITIAL_UNIT
#define ZORVEL_ADS_INTERSTITIAL_UNIT "demo-interstitial-unit"
#endif
#ifndef ZORVEL_ADS_REWARDED_UNIT
#define ZORVEL_ADS_REWARDED_UNIT "demo-rewarded-unit"
#endif
#ifndef ZORVEL_ADS_BANNER_UNIT
#define ZORVEL_ADS_BANNER_UNIT "demo-banner-unit"
#endif

const QStringList AdsService::NATIVE_NAMES{QStringLiteral("AdsNative"), QStringLiteral("Advertising")};
const QString AdsService::NODE_NAME = QStringLiteral("AdsNode");
const QString AdsService::ADS_ONLY_INIT_METHOD = QStringLiteral("initAdsOnly");
const QString AdsService::ADS_ONLY_INIT_SIGNAL = QStringLiteral("ads_only_init_finished");

const QString AdsService::NO_PLUGIN_TEXT = QStringLiteral("плагин рекламы не подключён в этой сборке");
const QString AdsService::NOT_INITED_TEXT = QStringLiteral("SDK рекламы не инициализирован");
const QString AdsService::NO_FILL_TEXT = QStringLiteral("нет доступного объявления");
const QString AdsService::SHOW_TIMEOUT_TEXT = QStringLiteral("истекло время загрузки объявления");

namespace {

QPointer<AdsService> g_shared;

// ads_config.cfg: read only. Text values are trimmed; an empty one counts as missing.
constexpr char CONFIG_SECTION[] = "yandex";
const IniField<QString> CFG_ANALYTICS_KEY{CONFIG_SECTION, "metrica_api_key", QString()};
const IniField<QString> CFG_INTERSTITIAL{CONFIG_SECTION, "fullscreen_id", QString()};
const IniField<QString> CFG_REWARDED{CONFIG_SECTION, "rewarded_id", QString()};
const IniField<QString> CFG_BANNER{CONFIG_SECTION, "banner_id", QString()};

#ifdef NDEBUG
constexpr bool DEBUG_BUILD = false;
#else
constexpr bool DEBUG_BUILD = true;
#endif
const IniField<bool> CFG_DEBUG{CONFIG_SECTION, "debug", DEBUG_BUILD};

// ads_state.cfg.
constexpr char STATE_SECTION[] = "state";
constexpr char COUNTERS_SECTION[] = "counters";
const IniField<double> ST_LAST_SHOWN_AT{STATE_SECTION, "last_shown_at", 0.0};
const IniField<QString> ST_SHOWN_DATE{STATE_SECTION, "shown_date", QString()};
const IniField<double> ST_SHOWN_TODAY{STATE_SECTION, "shown_today", 0.0};

// A count as the file holds it. Counts are whole, never negative and of a size a device can
// reach; anything else (a hand-edited or damaged file) reads as 0, as a missing key does.
constexpr double MAX_COUNT = 1e9;
int count_of(double value)
{
    if (!std::isfinite(value) || value < 0.0 || value > MAX_COUNT)
        return 0;
    return int(value);
}

// Unix seconds of the latest opening; garbage reads as "never".
double time_of(double value)
{
    if (!std::isfinite(value) || value < 0.0 || value > 1e12)
        return 0.0;
    return value;
}

QString trimmed_text(const IniFile &file, const IniField<QString> &field)
{
    return field.read(file).trimmed();
}

QString yes_no(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The state file read into plain values, and written back whole so that a damaged value is
// replaced by its clean reading on the next write.
struct AdsState {
    double last_shown_at = 0.0;
    QString shown_date;
    int shown_today = 0;

    static AdsState read(const IniFile &file)
    {
        AdsState s;
        s.last_shown_at = time_of(ST_LAST_SHOWN_AT.read(file));
        s.shown_date = ST_SHOWN_DATE.read(file).trimmed();
        s.shown_today = count_of(ST_SHOWN_TODAY.read(file));
        return s;
    }

    int today_count(const QString &today) const { return shown_date == today ? shown_today : 0; }

    // Seconds since the latest opening. An opening stamped later than now (the device clock
    // was set back) counts as just now, so it holds adverts back by one cooldown and not until
    // the clock catches up.
    double elapsed(double now) const { return std::max(0.0, now - last_shown_at); }
};

// An opening stamped later than now is written back as now: left as it is, it would hold every
// paced advert back until the device clock caught up with it (days or years after the clock
// was set back), instead of for one cooldown. Likewise a daily count for a date that is not a
// date, or one still to come, is dropped: it can never be today's count of this run, and a
// later date's limit must not be used up in advance.
void normalise_state(IniFile &file, double now, const QString &today)
{
    const QString state = QString::fromLatin1(STATE_SECTION);
    if (file.has_section(state)) {
        AdsState s = AdsState::read(file);
        const QDate date = QDate::fromString(s.shown_date, Qt::ISODate);
        if (!s.shown_date.isEmpty() && (!date.isValid() || date > QDate::fromString(today, Qt::ISODate))) {
            s.shown_date.clear();
            s.shown_today = 0;
        }
        if (file.has_key(state, QString::fromLatin1(ST_LAST_SHOWN_AT.key)))
            file.set_value(state, QString::fromLatin1(ST_LAST_SHOWN_AT.key), std::min(s.last_shown_at, now));
        if (file.has_key(state, QString::fromLatin1(ST_SHOWN_DATE.key)))
            file.set_value(state, QString::fromLatin1(ST_SHOWN_DATE.key), s.shown_date);
        if (file.has_key(state, QString::fromLatin1(ST_SHOWN_TODAY.key)))
            file.set_value(state, QString::fromLatin1(ST_SHOWN_TODAY.key), s.shown_today);
    }
    const QString counters = QString::fromLatin1(COUNTERS_SECTION);
    for (const QString &key : file.keys(counters))
        file.set_value(counters, key, count_of(file.value(counters, key).toDouble(0.0)));
}

int counter_of(const IniFile &file, const QString &reason)
{
    return count_of(file.value(QString::fromLatin1(COUNTERS_SECTION), reason).toDouble(0.0));
}

// Connects each named signal of the object that exists to the handler.
void connect_named(QObject *sender, const char *name, QObject *context,
                   std::function<void(const QVariantList &)> handler)
{
    if (!sender)
        return;
    const QMetaObject *meta = sender->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name) {
            PluginProbe::connect_signal(sender, method, context, handler);
            return;
        }
    }
}

bool call_bool(QObject *object, const QString &name, const QVariantList &args = {})
{
    const PluginProbe::Call answer = PluginProbe::call(object, name, args);
    return answer.called && answer.result.toBool();
}

} // namespace

AdsService::AdsService(PluginRegistry &plugins, Clock &clock, DataFolder data,
                       std::function<bool()> signed_in_student, QObject *parent)
    : QObject(parent), plugins_(plugins), clock_(clock), data_(std::move(data)),
      signed_in_student_(std::move(signed_in_student)), debug_(DEBUG_BUILD)
{
    setObjectName(QStringLiteral("AdsService"));
    watchdog_ = clock_.create_timer(this);
    watchdog_->set_single_shot(true);
    connect(watchdog_, &ClockTimer::timeout, this, [this] { _on_watchdog(watchdog_generation_); });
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
        session_timer_->start(SESSION_TICK_MS);
    }
    QMetaObject::invokeMethod(this, &AdsService::init_sdk, Qt::QueuedConnection);
}

AdsService *AdsService::target()
{
    AdsService *shared = get_instance();
    return shared ? shared : this;
}

QObject *AdsService::native() const
{
    return plugins_.first_of(NATIVE_NAMES);
}

bool AdsService::is_available() const
{
    return native() != nullptr;
}

bool AdsService::signed_in_student() const
{
    return signed_in_student_ && signed_in_student_();
}

double AdsService::_now() const
{
    return double(clock_.utc_now().toMSecsSinceEpoch()) / 1000.0;
}

QString AdsService::_today() const
{
    return clock_.utc_now().toUTC().date().toString(Qt::ISODate);
}

void AdsService::_read_config()
{
    const IniFile file = IniStore::load(data_.file_path(CONFIG_FILE)).value_or(IniFile());
    analytics_key_ = trimmed_text(file, CFG_ANALYTICS_KEY);
    const QString interstitial = trimmed_text(file, CFG_INTERSTITIAL);
    const QString rewarded = trimmed_text(file, CFG_REWARDED);
    const QString banner = trimmed_text(file, CFG_BANNER);
    demo_mode_ = interstitial.isEmpty() && rewarded.isEmpty() && banner.isEmpty();
    interstitial_unit_ = interstitial.isEmpty() ? QStringLiteral(ZORVEL_ADS_INTERSTITIAL_UNIT) : interstitial;
    rewarded_unit_ = rewarded.isEmpty() ? QStringLiteral(ZORVEL_ADS_REWARDED_UNIT) : rewarded;
    banner_unit_ = banner.isEmpty() ? QStringLiteral(ZORVEL_ADS_BANNER_UNIT) : banner;
    debug_ = CFG_DEBUG.read(file);
}

IniFile AdsService::_load_state() const
{
    return IniStore::load(data_.file_path(STATE_FILE)).value_or(IniFile());
}

void AdsService::_save_state(const IniFile &file)
{
    IniFile clean = file;
    normalise_state(clean, _now(), _today());
    const QFileDevice::FileError code = IniStore::save(data_.file_path(STATE_FILE), clean);
    if (code != QFileDevice::NoError)
        qCWarning(lcAds, "[ADS] не удалось сохранить состояние рекламы (код %d)", int(code));
}

// --- Initialisation -------------------------------------------------------------------------

void AdsService::init_sdk()
{
    AdsService *shared = target();
    if (shared != this) {
        shared->init_sdk();
        return;
    }
    if (init_started_)
        return;
    init_started_ = true;
    _read_config();

    QObject *native_object = native();
    if (!native_object) {
        _init_failure(NO_PLUGIN_TEXT);
        return;
    }
    if (!node_) {
        node_ = plugins_.find(NODE_NAME);
        if (!node_ && node_factory_) {
            node_ = node_factory_(this);
            if (node_)
                plugins_.register_plugin(NODE_NAME, node_);
        }
    }
    if (!node_) {
        _init_failure(NO_PLUGIN_TEXT);
        return;
    }
    _apply_units_to_node();
    _subscribe_node_init_events();

    if (call_bool(node_, QStringLiteral("is_initialized"))) {
        _init_success();
        return;
    }
    init_pending_ = true;
    _arm(NOT_INITED_TEXT, INIT_TIMEOUT_SEC);

    if (!analytics_key_.isEmpty()) {
        PluginProbe::call(node_, QStringLiteral("initialize"));
        return;
    }
    _start_ads_only_init(native_object);
}

void AdsService::_apply_units_to_node()
{
    if (!node_)
        return;
    PluginProbe::call(node_, QStringLiteral("set_analytics_key"), {analytics_key_});
    PluginProbe::call(node_, QStringLiteral("set_interstitial_unit"), {interstitial_unit_});
    PluginProbe::call(node_, QStringLiteral("set_rewarded_unit"), {rewarded_unit_});
    PluginProbe::call(node_, QStringLiteral("set_banner_unit"), {banner_unit_});
}

void AdsService::_subscribe_node_init_events()
{
    if (node_init_events_ || !node_)
        return;
    node_init_events_ = true;
    connect_named(node_, "initialized", this, [this](const QVariantList &) { _init_success(); });
    connect_named(node_, "init_failed", this, [this](const QVariantList &args) {
        const QString text = PluginProbe::text_of(args.value(0)).trimmed();
        _init_failure(text.isEmpty() ? NOT_INITED_TEXT : text);
    });
    connect_named(node_, "error", this, [this](const QVariantList &args) {
        const QString text = PluginProbe::text_of(args.value(0)).trimmed();
        if (!text.isEmpty())
            last_error_ = text;
    });
}

void AdsService::_start_ads_only_init(QObject *native_object)
{
    if (!native_object) {
        _init_failure(NO_PLUGIN_TEXT);
        return;
    }
    if (!PluginProbe::has_operation(native_object, ADS_ONLY_INIT_METHOD)) {
        _init_failure(QStringLiteral("плагин без метода ") + ADS_ONLY_INIT_METHOD);
        return;
    }
    // Initialisation runs once per run, so this connection is made once.
    connect_named(native_object, ADS_ONLY_INIT_SIGNAL.toLatin1().constData(), this,
                  [this](const QVariantList &args) { _on_ads_only_result(args); });
    PluginProbe::call(native_object, ADS_ONLY_INIT_METHOD);
}

void AdsService::_on_ads_only_result(const QVariantList &args)
{
    // The outcome arrives as one list argument, or as its two elements.
    QVariantList result = args;
    if (args.size() == 1 && args.first().canConvert<QVariantList>() &&
        args.first().metaType().id() != QMetaType::QString)
        result = args.first().toList();
    const bool success = result.value(0).toBool();
    const QString message = PluginProbe::text_of(result.value(1)).trimmed();
    if (!success) {
        _init_failure(message.isEmpty() ? ADS_ONLY_INIT_METHOD + QStringLiteral(" failed") : message);
        return;
    }
    QObject *native_object = native();
    if (node_ && native_object) {
        PluginProbe::call(node_, QStringLiteral("set_native"), {QVariant::fromValue<QObject *>(native_object)});
        if (PluginProbe::has_operation(node_, QStringLiteral("connect_native_events")))
            PluginProbe::call(node_, QStringLiteral("connect_native_events"));
        _apply_units_to_node();
    }
    _init_success();
}

void AdsService::_init_success()
{
    if (inited_)
        return;
    init_pending_ = false;
    _disarm();
    if (!node_ || !call_bool(node_, QStringLiteral("is_initialized"))) {
        _init_failure(NOT_INITED_TEXT);
        return;
    }
    init_error_.clear();
    PluginProbe::call(node_, QStringLiteral("set_debug"), {debug_});
    _subscribe_node_ad_events();
    inited_ = true;
    emit init_ready(true);
    qCInfo(lcAds, "[ADS] init ok: fullscreen=%s rewarded=%s banner=%s demo=%s debug=%s",
           qPrintable(interstitial_unit_), qPrintable(rewarded_unit_), qPrintable(banner_unit_),
           qPrintable(yes_no(demo_mode_)), qPrintable(yes_no(debug_)));
    _preload_banner();
}

void AdsService::_init_failure(const QString &reason)
{
    // Success is final: a failure the plugin reports after it (a stray init-failed event, a late
    // answer of the ads-only initialisation) must not take a working service down.
    if (inited_)
        return;
    inited_ = false;
    init_pending_ = false;
    _disarm();
    init_error_ = reason;
    last_error_ = reason;
    emit init_ready(false);
    qCInfo(lcAds, "[ADS] init failed: %s", qPrintable(reason));
}

void AdsService::_subscribe_node_ad_events()
{
    if (node_ad_events_ || !node_)
        return;
    node_ad_events_ = true;
    auto text = [](const QVariantList &args) { return PluginProbe::text_of(args.value(0)); };
    QObject *n = node_;
    connect_named(n, "rewarded_loaded", this, [this](const QVariantList &) { _on_loaded(Kind::Rewarded); });
    connect_named(n, "rewarded_load_failed", this,
                  [this, text](const QVariantList &a) { _on_load_failed(Kind::Rewarded, text(a)); });
    connect_named(n, "rewarded_opened", this, [this](const QVariantList &) { _on_opened(Kind::Rewarded); });
    connect_named(n, "rewarded", this, [this](const QVariantList &a) {
        _on_rewarded(PluginProbe::text_of(a.value(0)), a.value(1).toInt());
    });
    connect_named(n, "rewarded_closed", this, [this](const QVariantList &) { _on_closed(Kind::Rewarded); });
    connect_named(n, "rewarded_show_failed", this,
                  [this, text](const QVariantList &a) { _on_show_failed(Kind::Rewarded, text(a)); });

    connect_named(n, "interstitial_loaded", this, [this](const QVariantList &) { _on_loaded(Kind::Interstitial); });
    connect_named(n, "interstitial_load_failed", this,
                  [this, text](const QVariantList &a) { _on_load_failed(Kind::Interstitial, text(a)); });
    connect_named(n, "interstitial_opened", this, [this](const QVariantList &) { _on_opened(Kind::Interstitial); });
    connect_named(n, "interstitial_closed", this, [this](const QVariantList &) { _on_closed(Kind::Interstitial); });
    connect_named(n, "interstitial_show_failed", this,
                  [this, text](const QVariantList &a) { _on_show_failed(Kind::Interstitial, text(a)); });

    connect_named(n, "banner_loaded", this, [this](const QVariantList &) {
        banner_loaded_ = true;
        qCInfo(lcAds, "[ADS] баннер загружен (%s)", qPrintable(banner_unit_));
        if (banner_wanted_ && is_banner_available())
            _present_banner();
    });
    connect_named(n, "banner_load_result", this,
                  [this](const QVariantList &a) { _on_banner_load_result(a.value(0)); });
    // A blank failure text would wipe the last error; the no-fill text stands in for it.
    auto failure = [text](const QVariantList &a) {
        const QString t = text(a).trimmed();
        return t.isEmpty() ? NO_FILL_TEXT : t;
    };
    connect_named(n, "banner_load_failed", this, [this, failure](const QVariantList &a) {
        banner_loaded_ = false;
        last_error_ = failure(a);
    });
    connect_named(n, "banner_shown", this, [this](const QVariantList &) {
        if (!banner_visible_)
            _set_banner_visible(true);
    });
    connect_named(n, "banner_show_failed", this, [this, failure](const QVariantList &a) {
        last_error_ = failure(a);
        banner_visible_ = false;
        emit banner_changed(false);
    });
    connect_named(n, "banner_hidden", this, [this](const QVariantList &) {
        banner_visible_ = false;
        emit banner_changed(false);
    });
    connect_named(n, "banner_hide_failed", this, [this](const QVariantList &) {
        banner_visible_ = false;
        emit banner_changed(false);
    });
}

// --- Rewarded and interstitial requests -----------------------------------------------------

bool AdsService::_ready_for_request()
{
    if (!is_available()) {
        last_error_ = NO_PLUGIN_TEXT;
        return false;
    }
    init_sdk();
    if (inited_ && node_)
        return true;
    if (last_error_.isEmpty())
        last_error_ = init_error_.isEmpty() ? NOT_INITED_TEXT : init_error_;
    return false;
}

void AdsService::_report_unavailable(const QString &reason)
{
    QString text = reason.trimmed();
    if (text.isEmpty())
        text = NO_FILL_TEXT;
    last_error_ = text;
    emit ad_unavailable(text);
}

void AdsService::show_rewarded()
{
    target()->_show_now(Kind::Rewarded);
}

void AdsService::show_interstitial_now()
{
    target()->_show_now(Kind::Interstitial);
}

void AdsService::_show_now(Kind kind)
{
    if (!_ready_for_request()) {
        _report_unavailable(last_error_);
        return;
    }
    _request(kind, false);
}

bool AdsService::_pending(Kind kind) const
{
    return kind == Kind::Rewarded ? rewarded_pending_ : interstitial_pending_;
}

void AdsService::_set_pending(Kind kind, bool pending)
{
    (kind == Kind::Rewarded ? rewarded_pending_ : interstitial_pending_) = pending;
}

void AdsService::_request(Kind kind, bool silent)
{
    if (_pending(kind) && _now() - pending_since_ <= STALE_PENDING_SEC)
        return;
    _set_pending(kind, true);
    pending_since_ = _now();
    if (kind == Kind::Interstitial)
        interstitial_silent_ = silent;

    const bool rewarded = kind == Kind::Rewarded;
    const QString loaded_op = rewarded ? QStringLiteral("is_rewarded_loaded") : QStringLiteral("is_interstitial_loaded");
    if (call_bool(node_, loaded_op)) {
        _show_loaded(kind);
    } else {
        _arm(NO_FILL_TEXT, LOAD_TIMEOUT_SEC);
        PluginProbe::call(node_, rewarded ? QStringLiteral("load_rewarded") : QStringLiteral("load_interstitial"));
    }
}

void AdsService::_show_loaded(Kind kind)
{
    _arm(SHOW_TIMEOUT_TEXT, LOAD_TIMEOUT_SEC);
    PluginProbe::call(node_, kind == Kind::Rewarded ? QStringLiteral("show_rewarded") : QStringLiteral("show_interstitial"));
}

void AdsService::_on_loaded(Kind kind)
{
    if (!_pending(kind))
        return;
    if (!node_) {
        _set_pending(kind, false);
        _disarm();
        if (kind == Kind::Rewarded || !interstitial_silent_)
            _report_unavailable(NOT_INITED_TEXT);
        return;
    }
    _show_loaded(kind);
}

void AdsService::_on_load_failed(Kind kind, const QString &text)
{
    const QString reason = text.trimmed().isEmpty() ? NO_FILL_TEXT : text.trimmed();
    if (!_pending(kind)) {
        last_error_ = reason;
        return;
    }
    _set_pending(kind, false);
    _disarm();
    last_error_ = reason;
    if (kind == Kind::Rewarded || !interstitial_silent_)
        _report_unavailable(reason);
}

void AdsService::_on_opened(Kind kind)
{
    // No time limit applies while the advert is on screen.
    _disarm();
    if (kind == Kind::Interstitial)
        _count_showing();
}

void AdsService::_on_show_failed(Kind kind, const QString &text)
{
    const QString reason = text.trimmed().isEmpty() ? NO_FILL_TEXT : text.trimmed();
    _set_pending(kind, false);
    _disarm();
    last_error_ = reason;
    if (kind == Kind::Rewarded || !interstitial_silent_)
        _report_unavailable(reason);
}

void AdsService::_on_closed(Kind kind)
{
    _set_pending(kind, false);
    _disarm();
    if (kind == Kind::Interstitial)
        emit interstitial_closed();
    emit ad_closed();
}

void AdsService::_on_rewarded(const QString &type, int amount)
{
    rewarded_pending_ = false;
    _disarm();
    qCInfo(lcAds, "[ADS] rewarded: %s x%d", qPrintable(type), amount);
    emit rewarded_granted(type, amount);
}

void AdsService::_count_showing()
{
    IniFile file = _load_state();
    const AdsState state = AdsState::read(file);
    const QString today = _today();
    const int count = state.today_count(today);
    ST_LAST_SHOWN_AT.write(file, _now());
    ST_SHOWN_DATE.write(file, today);
    ST_SHOWN_TODAY.write(file, double(count + 1));
    _save_state(file);
}

// --- Watchdog -------------------------------------------------------------------------------

void AdsService::_arm(const QString &reason, int seconds)
{
    ++watchdog_generation_;
    watchdog_reason_ = reason;
    watchdog_->stop();
    watchdog_->start(qint64(std::max(1, seconds)) * 1000);
}

void AdsService::_disarm()
{
    ++watchdog_generation_;
    watchdog_->stop();
}

void AdsService::_on_watchdog(quint64 generation)
{
    if (generation != watchdog_generation_)
        return;
    const QString reason = watchdog_reason_;
    if (init_pending_) {
        _init_failure(reason);
        return;
    }
    if (rewarded_pending_) {
        rewarded_pending_ = false;
        _report_unavailable(reason);
        return;
    }
    if (interstitial_pending_) {
        interstitial_pending_ = false;
        if (!interstitial_silent_)
            _report_unavailable(reason);
    }
}

// --- Pacing ---------------------------------------------------------------------------------

void AdsService::pace(const QString &reason_text)
{
    const QString reason = reason_text.trimmed();
    if (reason.isEmpty() || !is_available() || !signed_in_student())
        return;
    _read_config();

    IniFile file = _load_state();
    const int count = counter_of(file, reason) + 1;
    file.set_value(QString::fromLatin1(COUNTERS_SECTION), reason, count);
    _save_state(file);

    int cadence = 1;
    if (reason == REASON_SLOT_BOOKED)
        cadence = SLOT_BOOKED_EVERY;
    else if (reason == REASON_TICKET_FINISHED)
        cadence = TICKET_FINISHED_EVERY;
    if (cadence > 1 && count % cadence != 0)
        return;

    const AdsState state = AdsState::read(file);
    const int cooldown = reason == REASON_SLOT_BOOKED ? SLOT_BOOKED_COOLDOWN_SEC : COOLDOWN_SEC;
    if (state.last_shown_at > 0.0 && state.elapsed(_now()) < cooldown)
        return;
    if (state.today_count(_today()) >= DAILY_LIMIT)
        return;

    if (!_ready_for_request())
        return; // silent: no report
    _request(Kind::Interstitial, true);
}

void AdsService::_on_session_tick()
{
    const qint64 now_ms = clock_.monotonic_ms();
    const double delta = double(now_ms - last_tick_ms_) / 1000.0;
    last_tick_ms_ = now_ms;
    if (get_instance() != this)
        return;
    if (!is_available() || !signed_in_student()) {
        timer_seconds_ = 0.0;
        return;
    }
    if (!inited_)
        return;
    timer_seconds_ += std::max(0.0, delta);
    if (timer_seconds_ >= SESSION_AD_INTERVAL) {
        timer_seconds_ = 0.0;
        pace(REASON_SESSION);
    }
}

// --- Banner ---------------------------------------------------------------------------------

bool AdsService::is_banner_available() const
{
    return is_available() && signed_in_student() && !banner_unit_.isEmpty();
}

void AdsService::show_banner()
{
    AdsService *shared = target();
    if (shared != this) {
        shared->show_banner();
        return;
    }
    banner_wanted_ = true;
    if (!is_banner_available())
        return;
    if (!banner_loaded_)
        _preload_banner();
    else
        _present_banner();
}

void AdsService::hide_banner()
{
    AdsService *shared = target();
    if (shared != this) {
        shared->hide_banner();
        return;
    }
    banner_wanted_ = false;
    if (!banner_visible_)
        return;
    if (!node_) {
        _set_banner_visible(false);
        return;
    }
    PluginProbe::call(node_, QStringLiteral("hide_banner"));
}

void AdsService::_preload_banner()
{
    if (banner_loading_ || banner_loaded_ || !is_banner_available() || !node_)
        return;
    banner_loading_ = true;
    const PluginProbe::Call answer = PluginProbe::call(node_, QStringLiteral("load_banner"));
    // A plugin that answers at once hands its result back; one that loads in the background
    // reports it through banner_load_result.
    if (answer.called && answer.result.isValid())
        _on_banner_load_result(answer.result);
    else if (!answer.called)
        banner_loading_ = false;
}

void AdsService::_on_banner_load_result(const QVariant &result)
{
    if (!banner_loading_)
        return;
    banner_loading_ = false;
    if (banner_loaded_)
        return;
    if (result.metaType().id() != QMetaType::QVariantList && result.metaType().id() != QMetaType::QStringList)
        return;
    const QVariantList list = result.toList();
    if (!list.isEmpty() && !list.first().toBool())
        last_error_ = QStringLiteral("[ADS] баннер не загрузился: %1").arg(PluginProbe::text_of(list.last()));
}

void AdsService::_present_banner()
{
    if (banner_visible_ || !node_)
        return;
    const PluginProbe::Call answer = PluginProbe::call(node_, QStringLiteral("show_banner"));
    if (answer.called && answer.result.isValid() && answer.result.metaType().id() == QMetaType::Bool &&
        !answer.result.toBool())
        return;
    _set_banner_visible(true);
}

void AdsService::_set_banner_visible(bool visible)
{
    banner_visible_ = visible;
    emit banner_changed(visible);
}

double AdsService::banner_reserve_for_width(double width)
{
    if (!(width > 0.0))
        return BANNER_RESERVE_MIN;
    return std::clamp(width * BANNER_RESERVE_RATIO, BANNER_RESERVE_MIN, BANNER_RESERVE_MAX);
}

double AdsService::banner_reserve() const
{
    if (!is_banner_available())
        return 0.0;
    return banner_reserve_for_width(view_width_ ? view_width_() : 0.0);
}

// --- Status ---------------------------------------------------------------------------------

QJsonObject AdsService::describe()
{
    AdsService *self = target();
    self->_read_config();
    const AdsState state = AdsState::read(self->_load_state());
    int left = 0;
    if (state.last_shown_at > 0.0) {
        const double remaining = COOLDOWN_SEC - state.elapsed(self->_now());
        if (remaining > 0.0)
            left = int(std::ceil(remaining - 1e-9));
    }
    return QJsonObject{
        {QStringLiteral("available"), self->is_available()},
        {QStringLiteral("inited"), self->inited_},
        {QStringLiteral("debug"), self->debug_},
        {QStringLiteral("demo_mode"), self->demo_mode_},
        {QStringLiteral("last_error"), self->last_error_},
        {QStringLiteral("last_shown_at"), state.last_shown_at},
        {QStringLiteral("shown_today"), state.today_count(self->_today())},
        {QStringLiteral("limiter_left_sec"), left},
        {QStringLiteral("banner_id"), self->banner_unit_},
        {QStringLiteral("banner_available"), self->is_banner_available()},
        {QStringLiteral("banner_loaded"), self->banner_loaded_},
        {QStringLiteral("banner_visible"), self->banner_visible_},
    };
}
