#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Scriptable stand-ins for the advertising plugin's two objects. Both record every operation
// called on them and answer what the test sets; the test sends each of the plugin's events by
// emitting the fake's signal, so loads, failures, hangs and late events are all in its hands.

// The native object: its presence marks a build with the plugin. It offers the ads-only
// initialisation through its presence probe and dispatcher, as the Android bridges do.
class FakeAdsNative : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE bool has_method(const QString &name) const { return offered.contains(name); }
    Q_INVOKABLE QVariant call(const QString &name, const QVariantList &)
    {
        calls << name;
        if (answer_ads_only)
            emit ads_only_init_finished(QVariantList{ads_only_ok, ads_only_message});
        return {};
    }

    QSet<QString> offered;
    QStringList calls;
    // Answer the ads-only initialisation at once with this outcome; otherwise it hangs until
    // the test emits the result.
    bool answer_ads_only = false;
    bool ads_only_ok = true;
    QString ads_only_message;

signals:
    void ads_only_init_finished(const QVariantList &result);
};

// The node: unit settings, initialisation and the operations of the three advert kinds.
class FakeAdsNode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void set_analytics_key(const QString &key) { analytics_key = key; }
    Q_INVOKABLE void set_interstitial_unit(const QString &unit) { interstitial_unit = unit; }
    Q_INVOKABLE void set_rewarded_unit(const QString &unit) { rewarded_unit = unit; }
    Q_INVOKABLE void set_banner_unit(const QString &unit) { banner_unit = unit; }
    Q_INVOKABLE bool is_initialized() const { return initialized_flag; }
    Q_INVOKABLE void initialize()
    {
        calls << QStringLiteral("initialize");
        if (succeed_on_initialize) {
            initialized_flag = true;
            emit initialized();
        }
    }
    Q_INVOKABLE void set_debug(bool on)
    {
        calls << QStringLiteral("set_debug");
        debug = on;
    }
    Q_INVOKABLE void set_native(QObject *object)
    {
        calls << QStringLiteral("set_native");
        native = object;
        // Taking the native object is what initialises the node on this path.
        initialized_flag = initialized_after_native;
    }
    Q_INVOKABLE void connect_native_events() { calls << QStringLiteral("connect_native_events"); }

    Q_INVOKABLE bool is_rewarded_loaded() const { return rewarded_ready; }
    Q_INVOKABLE void load_rewarded() { calls << QStringLiteral("load_rewarded"); }
    Q_INVOKABLE void show_rewarded() { calls << QStringLiteral("show_rewarded"); }
    Q_INVOKABLE bool is_interstitial_loaded() const { return interstitial_ready; }
    Q_INVOKABLE void load_interstitial() { calls << QStringLiteral("load_interstitial"); }
    Q_INVOKABLE void show_interstitial() { calls << QStringLiteral("show_interstitial"); }

    // An invalid reply means the load goes on in the background and ends with banner_load_result.
    Q_INVOKABLE QVariant load_banner()
    {
        calls << QStringLiteral("load_banner");
        return banner_load_reply;
    }
    Q_INVOKABLE QVariant show_banner()
    {
        calls << QStringLiteral("show_banner");
        return banner_show_reply;
    }
    Q_INVOKABLE void hide_banner() { calls << QStringLiteral("hide_banner"); }

    int count(const QString &call) const { return int(calls.count(call)); }

    QStringList calls;
    QString analytics_key, interstitial_unit, rewarded_unit, banner_unit;
    bool debug = false;
    QObject *native = nullptr;
    bool initialized_flag = false;
    bool succeed_on_initialize = false;
    bool initialized_after_native = true;
    bool rewarded_ready = false;
    bool interstitial_ready = false;
    QVariant banner_load_reply;
    QVariant banner_show_reply = true;

signals:
    void initialized();
    void init_failed(const QString &text);
    void error(const QString &text);

    void rewarded_loaded();
    void rewarded_load_failed(const QString &text);
    void rewarded_opened();
    void rewarded(const QString &type, int amount);
    void rewarded_closed();
    void rewarded_show_failed(const QString &text);

    void interstitial_loaded();
    void interstitial_load_failed(const QString &text);
    void interstitial_opened();
    void interstitial_closed();
    void interstitial_show_failed(const QString &text);

    void banner_load_result(const QVariant &result);
    void banner_loaded();
    void banner_load_failed(const QString &text);
    void banner_shown();
    void banner_show_failed(const QString &text);
    void banner_hidden();
    void banner_hide_failed();
};
