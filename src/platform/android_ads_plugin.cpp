/*
 * Bridges two Qt objects to one Java class through JNI. Outgoing calls are static Java methods
 * reached through a few small helpers. Incoming calls arrive at three native functions, which turn
 * their arguments into Qt values and queue the matching signal on the live object. Both
 * constructors register those functions and then make the new object the live one, so the latest
 * instance of each type receives the events. Loading and showing therefore report their outcome by
 * signal, apart from the queries and show_banner, which return a value at once.
 */
#include "platform/android_ads_plugin.h"

#include <QCoreApplication>
#include <QHash>
#include <QJniEnvironment>
#include <QJniObject>
#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace {

// Used both for the outgoing calls and for registering the natives, so the two directions always
// meet in the same Java class.
constexpr const char *kClass = AndroidAdsNative::JAVA_CLASS;

// The Java side calls back on its own threads; the live objects receive the calls queued.
QPointer<AndroidAdsNative> live_native;
// Weak pointers: they own nothing and become null when the object is destroyed, after which
// deliver drops the events.
QPointer<AndroidAdsNode> live_node;

// A null Java string becomes an empty QString, so the handlers need no null check of their own.
QString text_of(jstring value)
{
    return value ? QJniObject(value).toString() : QString();
}

// Runs emit_on on the thread the live object belongs to, by way of its event loop; without a live
// object the call is dropped. The caller does not wait for the signal, and emit_on is copied into
// the queued call, so it must hold its data by value.
template <typename Target, typename Emit>
void deliver(const QPointer<Target> &live, Emit emit_on)
{
    Target *object = live.data();
    if (!object)
        return;
    QMetaObject::invokeMethod(
        object,
        [target = QPointer<Target>(object), emit_on] {
            // Time passes between queueing and running, so the target is checked again before the
            // signal is emitted.
            if (target)
                emit_on(*target);
        },
        Qt::QueuedConnection);
}

// The events the Java side reports by name, each to its one signal; an unknown name is dropped,
// so the Java side can never reach any other method of the node.
using NodeEvent = std::function<void(AndroidAdsNode &, const QString &)>;
// The key is the exact name sent from Java. Handlers whose signal carries no text ignore the
// second argument. A new event needs a row here, or on_event drops it.
const QHash<QString, NodeEvent> &node_events()
{
    static const QHash<QString, NodeEvent> events = {
        {QStringLiteral("initialized"), [](AndroidAdsNode &n, const QString &) { emit n.initialized(); }},
        {QStringLiteral("init_failed"), [](AndroidAdsNode &n, const QString &t) { emit n.init_failed(t); }},
        {QStringLiteral("error"), [](AndroidAdsNode &n, const QString &t) { emit n.error(t); }},
        {QStringLiteral("rewarded_loaded"), [](AndroidAdsNode &n, const QString &) { emit n.rewarded_loaded(); }},
        {QStringLiteral("rewarded_load_failed"),
         [](AndroidAdsNode &n, const QString &t) { emit n.rewarded_load_failed(t); }},
        {QStringLiteral("rewarded_opened"), [](AndroidAdsNode &n, const QString &) { emit n.rewarded_opened(); }},
        {QStringLiteral("rewarded_closed"), [](AndroidAdsNode &n, const QString &) { emit n.rewarded_closed(); }},
        {QStringLiteral("rewarded_show_failed"),
         [](AndroidAdsNode &n, const QString &t) { emit n.rewarded_show_failed(t); }},
        {QStringLiteral("interstitial_loaded"),
         [](AndroidAdsNode &n, const QString &) { emit n.interstitial_loaded(); }},
        {QStringLiteral("interstitial_load_failed"),
         [](AndroidAdsNode &n, const QString &t) { emit n.interstitial_load_failed(t); }},
        {QStringLiteral("interstitial_opened"),
         [](AndroidAdsNode &n, const QString &) { emit n.interstitial_opened(); }},
        {QStringLiteral("interstitial_closed"),
         [](AndroidAdsNode &n, const QString &) { emit n.interstitial_closed(); }},
        {QStringLiteral("interstitial_show_failed"),
         [](AndroidAdsNode &n, const QString &t) { emit n.interstitial_show_failed(t); }},
        {QStringLiteral("banner_loaded"),
         [](AndroidAdsNode &n, const QString &) {
             // A banner load is announced twice: first as a result with true or false, then by the
             // signal for that outcome. Listeners of banner_load_result thus run first.
             emit n.banner_load_result(true);
             emit n.banner_loaded();
         }},
        {QStringLiteral("banner_load_failed"),
         [](AndroidAdsNode &n, const QString &t) {
             // The plain result carries no reason; the text goes only with banner_load_failed.
             emit n.banner_load_result(false);
             emit n.banner_load_failed(t);
         }},
        {QStringLiteral("banner_shown"), [](AndroidAdsNode &n, const QString &) { emit n.banner_shown(); }},
        {QStringLiteral("banner_show_failed"),
         [](AndroidAdsNode &n, const QString &t) { emit n.banner_show_failed(t); }},
        {QStringLiteral("banner_hidden"), [](AndroidAdsNode &n, const QString &) { emit n.banner_hidden(); }},
        {QStringLiteral("banner_hide_failed"), [](AndroidAdsNode &n, const QString &) { emit n.banner_hide_failed(); }},
    };
    return events;
}

void JNICALL on_event(JNIEnv *, jclass, jstring name, jstring text)
{
    // The name is looked up before anything is queued, so unknown events cost the object's thread
    // nothing.
    const auto found = node_events().constFind(text_of(name));
    if (found == node_events().constEnd())
        return;
    const NodeEvent event = found.value();
    // Converted here because a jstring argument is a local reference, valid only until this native
    // call returns; the queued lambda may run later and needs its own copy.
    const QString detail = text_of(text);
    deliver(live_node, [event, detail](AndroidAdsNode &node) { event(node, detail); });
}

// Separate from on_event because a reward has a number, while events there carry only a name and a
// text.
void JNICALL on_reward(JNIEnv *, jclass, jstring type, jint amount)
{
    const QString kind = text_of(type);
    const int count = int(amount);
    deliver(live_node, [kind, count](AndroidAdsNode &node) { emit node.rewarded(kind, count); });
}

void JNICALL on_ads_only_init(JNIEnv *, jclass, jboolean success, jstring message)
{
    // Two items in a fixed order, the success flag and then the message: success with a null
    // message gives true and an empty text.
    const QVariantList result{success == JNI_TRUE, text_of(message)};
    deliver(live_native, [result](AndroidAdsNative &native) { emit native.ads_only_init_finished(result); });
}

bool natives_registered = false;

void register_natives()
{
    // Both constructors come through here, so the second object finds the work already done.
    if (natives_registered)
        return;
    const JNINativeMethod methods[] = {
        {"onEvent", "(Ljava/lang/String;Ljava/lang/String;)V", reinterpret_cast<void *>(on_event)},
        {"onReward", "(Ljava/lang/String;I)V", reinterpret_cast<void *>(on_reward)},
        {"onAdsOnlyInit", "(ZLjava/lang/String;)V", reinterpret_cast<void *>(on_ads_only_init)},
    };
    QJniEnvironment env;
    // The flag takes the result, so after a failed registration the next object constructed tries
    // again. The count must equal the number of rows above.
    natives_registered = env.registerNativeMethods(kClass, methods, 3);
}

// For static Java methods without arguments or result. The signature is part of the lookup, so a
// method with parameters cannot be called through here.
void call_void(const char *method)
{
    QJniObject::callStaticMethod<void>(kClass, method, "()V");
}

bool call_bool(const char *method)
{
    return QJniObject::callStaticMethod<jboolean>(kClass, method, "()Z") == JNI_TRUE;
}

void call_text(const char *method, const QString &text)
{
    // The local object holds the reference to the Java string, so the jstring passed below stays
    // valid for the whole call.
    const QJniObject value = QJniObject::fromString(text);
    QJniObject::callStaticMethod<void>(kClass, method, "(Ljava/lang/String;)V", value.object<jstring>());
}

} // namespace

bool AndroidAdsNative::java_side_present()
{
    return QJniObject::isClassAvailable(kClass);
}

// Registers the natives before taking over as the receiver of on_ads_only_init; a later instance
// replaces this one.
AndroidAdsNative::AndroidAdsNative(QObject *parent) : QObject(parent)
{
    register_natives();
    live_native = this;
}

AndroidAdsNative::~AndroidAdsNative() = default;

// Must accept the same names as call(), which ignores the others without an error.
bool AndroidAdsNative::has_method(const QString &name) const
{
    return name == QLatin1String("initAdsOnly");
}

// The empty result says nothing about success: the outcome arrives as ads_only_init_finished once
// the Java side calls on_ads_only_init. The arguments are unused, and the application context is
// passed instead.
QVariant AndroidAdsNative::call(const QString &name, const QVariantList &arguments)
{
    Q_UNUSED(arguments);
    if (name != QLatin1String("initAdsOnly"))
        return {};
    QJniObject context(QNativeInterface::QAndroidApplication::context());
    QJniObject::callStaticMethod<void>(kClass, "initAdsOnly", "(Landroid/content/Context;)V", context.object());
    return {};
}

// Becomes the receiver of on_event and on_reward; an older node still works for outgoing calls but
// gets no more signals.
AndroidAdsNode::AndroidAdsNode(QObject *parent) : QObject(parent)
{
    register_natives();
    live_node = this;
}

AndroidAdsNode::~AndroidAdsNode() = default;

void AndroidAdsNode::set_analytics_key(const QString &key)
{
    call_text("setAnalyticsKey", key);
}

void AndroidAdsNode::set_interstitial_unit(const QString &unit)
{
    call_text("setInterstitialUnit", unit);
}

void AndroidAdsNode::set_rewarded_unit(const QString &unit)
{
    call_text("setRewardedUnit", unit);
}

void AndroidAdsNode::set_banner_unit(const QString &unit)
{
    call_text("setBannerUnit", unit);
}

// Asks the Java side on every call; the node keeps no copy of this state that could go stale.
bool AndroidAdsNode::is_initialized() const
{
    return call_bool("isInitialized");
}

// Returns without a result. The outcome comes through on_event as initialized or init_failed, so
// listeners should be connected before this call.
void AndroidAdsNode::initialize()
{
    QJniObject context(QNativeInterface::QAndroidApplication::context());
    QJniObject::callStaticMethod<void>(kClass, "initialize", "(Landroid/content/Context;)V", context.object());
}

void AndroidAdsNode::set_debug(bool on)
{
    // Called directly because the helpers cover no boolean argument; the cast makes the argument a
    // jboolean, matching Z in the signature.
    QJniObject::callStaticMethod<void>(kClass, "setDebug", "(Z)V", jboolean(on ? JNI_TRUE : JNI_FALSE));
}

void AndroidAdsNode::set_native(QObject *object)
{
    // The Java side holds the one native instance; the node only notes that it was handed over.
    native_ = object != nullptr;
}

void AndroidAdsNode::connect_native_events()
{
    call_void("connectNativeEvents");
}

bool AndroidAdsNode::is_rewarded_loaded() const
{
    return call_bool("isRewardedLoaded");
}

void AndroidAdsNode::load_rewarded()
{
    call_void("loadRewarded");
}

// Opening, closing and failure come back as events, and the reward itself by the separate
// on_reward path.
void AndroidAdsNode::show_rewarded()
{
    call_void("showRewarded");
}

bool AndroidAdsNode::is_interstitial_loaded() const
{
    return call_bool("isInterstitialLoaded");
}

void AndroidAdsNode::load_interstitial()
{
    call_void("loadInterstitial");
}

void AndroidAdsNode::show_interstitial()
{
    call_void("showInterstitial");
}

// The returned QVariant is always invalid and is no sign of failure; the outcome is carried by
// banner_load_result.
QVariant AndroidAdsNode::load_banner()
{
    call_void("loadBanner");
    return {};
}

// Unlike load_banner this returns the Java method's answer, a bool in a QVariant; banner_shown and
// banner_show_failed are raised separately, when their events arrive.
QVariant AndroidAdsNode::show_banner()
{
    return call_bool("showBanner");
}

// No result is returned here; banner_hidden or banner_hide_failed tells the outcome, the latter
// without a reason text.
void AndroidAdsNode::hide_banner()
{
    call_void("hideBanner");
}
