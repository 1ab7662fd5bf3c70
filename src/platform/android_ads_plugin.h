#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Android only: the advertising plugin as the app's plugin registry sees it, in the two objects
// the ads service looks for. Operations go over JNI to the Java class JAVA_CLASS that the
// Android package ships; the Java side's callbacks come back as the node's signals on the main
// thread. Names of operations and signals are the ones the ads service calls and listens to.

// The native object: its presence marks a package with the plugin; it offers the ads-only
// initialisation through its presence probe and dispatcher.
class AndroidAdsNative : public QObject {
    Q_OBJECT
public:
    static constexpr char JAVA_CLASS[] = "org/zorvel/ads/AdsBridge";
    static constexpr char REGISTRY_NAME[] = "AdsNative";

    // Whether the package carries the Java side; without it no advertising plugin is registered.
    static bool java_side_present();

    explicit AndroidAdsNative(QObject *parent = nullptr);
    ~AndroidAdsNative() override;

    Q_INVOKABLE bool has_method(const QString &name) const;
    Q_INVOKABLE QVariant call(const QString &name, const QVariantList &arguments);

signals:
    // [success, message] of the ads-only initialisation.
    void ads_only_init_finished(const QVariantList &result);
};

// The node: unit settings, initialisation and the operations of the three advert kinds.
class AndroidAdsNode : public QObject {
    Q_OBJECT
public:
    static constexpr char REGISTRY_NAME[] = "AdsNode";

    explicit AndroidAdsNode(QObject *parent = nullptr);
    ~AndroidAdsNode() override;

    Q_INVOKABLE void set_analytics_key(const QString &key);
    Q_INVOKABLE void set_interstitial_unit(const QString &unit);
    Q_INVOKABLE void set_rewarded_unit(const QString &unit);
    Q_INVOKABLE void set_banner_unit(const QString &unit);
    Q_INVOKABLE bool is_initialized() const;
    Q_INVOKABLE void initialize();
    Q_INVOKABLE void set_debug(bool on);
    Q_INVOKABLE void set_native(QObject *object);
    Q_INVOKABLE void connect_native_events();

    Q_INVOKABLE bool is_rewarded_loaded() const;
    Q_INVOKABLE void load_rewarded();
    Q_INVOKABLE void show_rewarded();
    Q_INVOKABLE bool is_interstitial_loaded() const;
    Q_INVOKABLE void load_interstitial();
    Q_INVOKABLE void show_interstitial();
    // The Java side loads in the background: an invalid reply, and banner_load_result later.
    Q_INVOKABLE QVariant load_banner();
    Q_INVOKABLE QVariant show_banner();
    Q_INVOKABLE void hide_banner();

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

private:
    bool native_ = false;
};
