/*
 * Turns the advertising plugin's loosely typed objects into the typed calls and signals that
 * classes such as AdsBanner use. Two objects are involved: the native plugin, looked up by name on
 * each use, and a node, found or made by find_node() and then kept. Operations and signals are
 * reached by name through PluginProbe, with arguments as variant lists. find_node() has to succeed
 * before units are applied, the native object is handed over or events are listened to, since
 * those steps do nothing without a node.
 */
#include "ads/ads_plugin_link.h"

#include "ads/ads_units.h"
#include "platform/plugin_registry.h"

#include <QMetaObject>

const QStringList AdsPluginLink::NATIVE_NAMES{QStringLiteral("AdsNative"), QStringLiteral("Advertising")};
const QString AdsPluginLink::NODE_NAME = QStringLiteral("AdsNode");
const QString AdsPluginLink::ADS_ONLY_INIT_METHOD = QStringLiteral("initAdsOnly");
const QString AdsPluginLink::ADS_ONLY_INIT_SIGNAL = QStringLiteral("ads_only_init_finished");

namespace {

using Args = QVariantList;

// Connects the named signal of the object, when it has one, to the handler.
void connect_named(QObject *sender, const QByteArray &name, QObject *context, std::function<void(const Args &)> handler)
{
    PluginProbe::connect_named_signal(sender, name, context, std::move(handler));
}

// A call that could not be made reads as false, the same as a plugin answering no.
bool call_bool(QObject *object, const QString &name)
{
    const PluginProbe::Call answer = PluginProbe::call(object, name);
    return answer.called && answer.result.toBool();
}

// value() gives an invalid QVariant for a missing index, so an event with fewer arguments than
// expected does not index out of range.
QString text_at(const Args &args, int i = 0)
{
    return PluginProbe::text_of(args.value(i));
}

// Picks the operation name for the advert kind, so that load, show and is_loaded share one body
// each.
QString op(AdsPluginLink::Kind kind, const char *rewarded, const char *interstitial)
{
    return QString::fromLatin1(kind == AdsPluginLink::Kind::Rewarded ? rewarded : interstitial);
}

} // namespace

AdsPluginLink::AdsPluginLink(PluginRegistry &plugins, QObject *parent) : QObject(parent), plugins_(plugins) {}

QObject *AdsPluginLink::native() const
{
    return plugins_.first_of(NATIVE_NAMES);
}

// Tries the kept node, then the registry, then the factory. A node made here is registered under
// NODE_NAME so that other lookups by that name can find it. Returns false when none of the three
// gives a node, and a later call tries again.
bool AdsPluginLink::find_node()
{
    if (!node_) {
        node_ = plugins_.find(NODE_NAME);
        if (!node_ && node_factory_) {
            // The node lives as long as the service that made it.
            node_ = node_factory_(parent());
            if (node_)
                plugins_.register_plugin(NODE_NAME, node_);
        }
    }
    return has_node();
}

void AdsPluginLink::apply_units(const AdsUnits &units)
{
    // Units given before a node exists are not remembered here; the caller has to apply them again
    // once find_node() has succeeded.
    if (!node_)
        return;
    PluginProbe::call(node_, QStringLiteral("set_analytics_key"), {units.analytics_key});
    PluginProbe::call(node_, QStringLiteral("set_interstitial_unit"), {units.interstitial});
    PluginProbe::call(node_, QStringLiteral("set_rewarded_unit"), {units.rewarded});
    PluginProbe::call(node_, QStringLiteral("set_banner_unit"), {units.banner});
}

bool AdsPluginLink::node_initialized() const
{
    return node_ && call_bool(node_, QStringLiteral("is_initialized"));
}

void AdsPluginLink::initialize()
{
    PluginProbe::call(node_, QStringLiteral("initialize"));
}

void AdsPluginLink::set_debug(bool on)
{
    PluginProbe::call(node_, QStringLiteral("set_debug"), {on});
}

bool AdsPluginLink::offers_ads_only_init() const
{
    return PluginProbe::has_operation(native(), ADS_ONLY_INIT_METHOD);
}

void AdsPluginLink::start_ads_only_init()
{
    QObject *native_object = native();
    // Subscribes before the call below, as the plugin may report the outcome from inside it. The
    // flag keeps a repeated start from connecting again, which would deliver each outcome twice.
    if (!ads_only_events_) {
        ads_only_events_ = true;
        connect_named(native_object, ADS_ONLY_INIT_SIGNAL.toLatin1().constData(), this,
                      [this](const Args &args) { _on_ads_only_result(args); });
    }
    PluginProbe::call(native_object, ADS_ONLY_INIT_METHOD);
}

void AdsPluginLink::_on_ads_only_result(const Args &args)
{
    // The outcome arrives as one list argument, or as its two elements.
    Args result = args;
    // A single argument [true, "ok"] is unwrapped into its two elements, while the separate
    // arguments true and "ok" are used as they are. A lone string is not unwrapped.
    if (args.size() == 1 && args.first().canConvert<QVariantList>() &&
        args.first().metaType().id() != QMetaType::QString)
        result = args.first().toList();
    // With no arguments value(0) is invalid and converts to false, so an empty outcome is reported
    // as a failure.
    emit ads_only_finished(result.value(0).toBool(), text_at(result, 1).trimmed());
}

void AdsPluginLink::hand_native_to_node()
{
    QObject *native_object = native();
    if (!node_ || !native_object)
        return;
    // The node gets the native object first, then is told to connect to its events if it has that
    // operation. The value is wrapped as a plain QObject pointer, whatever the plugin's own class.
    PluginProbe::call(node_, QStringLiteral("set_native"), {QVariant::fromValue<QObject *>(native_object)});
    if (PluginProbe::has_operation(node_, QStringLiteral("connect_native_events")))
        PluginProbe::call(node_, QStringLiteral("connect_native_events"));
}

bool AdsPluginLink::is_loaded(Kind kind) const
{
    return call_bool(node_, op(kind, "is_rewarded_loaded", "is_interstitial_loaded"));
}

void AdsPluginLink::load(Kind kind)
{
    PluginProbe::call(node_, op(kind, "load_rewarded", "load_interstitial"));
}

void AdsPluginLink::show(Kind kind)
{
    PluginProbe::call(node_, op(kind, "show_rewarded", "show_interstitial"));
}

// Keeps "could not be called" apart from "called without a result": AdsBanner gives up loading on
// the first and goes on waiting for an event on the second.
AdsPluginLink::BannerLoad AdsPluginLink::load_banner()
{
    const PluginProbe::Call answer = PluginProbe::call(node_, QStringLiteral("load_banner"));
    return {answer.called, answer.result};
}

bool AdsPluginLink::show_banner()
{
    const PluginProbe::Call answer = PluginProbe::call(node_, QStringLiteral("show_banner"));
    // Only an explicit boolean false counts as a refusal. An operation that returns nothing gives
    // an invalid result and so counts as shown; a later banner_show_failed event can still correct
    // that.
    return !(answer.called && answer.result.metaType().id() == QMetaType::Bool && !answer.result.toBool());
}

void AdsPluginLink::hide_banner()
{
    PluginProbe::call(node_, QStringLiteral("hide_banner"));
}

void AdsPluginLink::listen_to_init_events()
{
    // Without a node the flag stays unset, so a call made after find_node() can still subscribe.
    // Once set, it prevents double connections.
    if (init_events_ || !node_)
        return;
    init_events_ = true;
    connect_named(node_, "initialized", this, [this](const Args &) { emit initialized(); });
    connect_named(node_, "init_failed", this, [this](const Args &a) { emit init_failed(text_at(a)); });
    connect_named(node_, "error", this, [this](const Args &a) { emit error(text_at(a)); });
}

void AdsPluginLink::listen_to_ad_events()
{
    if (ad_events_ || !node_)
        return;
    ad_events_ = true;
    QObject *n = node_;
    // One loop covers both kinds: the prefix "rewarded_" and "loaded" make the signal name
    // "rewarded_loaded". Each handler captures the kind by value, because it runs long after the
    // loop variable is gone.
    for (const Kind kind : {Kind::Rewarded, Kind::Interstitial}) {
        const QByteArray prefix = kind == Kind::Rewarded ? "rewarded_" : "interstitial_";
        connect_named(n, prefix + "loaded", this, [this, kind](const Args &) { emit loaded(kind); });
        connect_named(n, prefix + "load_failed", this,
                      [this, kind](const Args &a) { emit load_failed(kind, text_at(a)); });
        connect_named(n, prefix + "opened", this, [this, kind](const Args &) { emit opened(kind); });
        connect_named(n, prefix + "closed", this, [this, kind](const Args &) { emit closed(kind); });
        connect_named(n, prefix + "show_failed", this,
                      [this, kind](const Args &a) { emit show_failed(kind, text_at(a)); });
    }
    // Passes on the reward's text and its amount; a missing or non-numeric amount becomes 0.
    connect_named(n, "rewarded", this, [this](const Args &a) { emit rewarded(text_at(a), a.value(1).toInt()); });

    connect_named(n, "banner_loaded", this, [this](const Args &) { emit banner_loaded(); });
    // The argument is passed on unconverted, because AdsBanner checks its type and handles it like
    // the value returned by load_banner().
    connect_named(n, "banner_load_result", this, [this](const Args &a) { emit banner_load_result(a.value(0)); });
    connect_named(n, "banner_load_failed", this, [this](const Args &a) { emit banner_load_failed(text_at(a)); });
    connect_named(n, "banner_shown", this, [this](const Args &) { emit banner_shown(); });
    connect_named(n, "banner_show_failed", this, [this](const Args &a) { emit banner_show_failed(text_at(a)); });
    connect_named(n, "banner_hidden", this, [this](const Args &) { emit banner_hidden(); });
    // A failed hide is also reported as hidden: AdsBanner waits for this event after hide_banner()
    // and would otherwise stay marked visible.
    connect_named(n, "banner_hide_failed", this, [this](const Args &) { emit banner_hidden(); });
}
