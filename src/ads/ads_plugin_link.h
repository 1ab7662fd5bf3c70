#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct AdsUnits;
class PluginRegistry;

// The advertising plugin as the service sees it. The plugin comes as two objects found in the
// plugin registry: its native object (whose presence tells whether this build has the plugin at
// all) and its node, which carries the unit settings and the advert operations and reports
// their events. Both are reached by name only; this is the one place that knows those names,
// and it hands the node's events on as typed signals.
class AdsPluginLink : public QObject {
    Q_OBJECT
public:
    enum class Kind { Rewarded, Interstitial };
    Q_ENUM(Kind)

    // Names of the plugin's objects in the registry.
    static const QStringList NATIVE_NAMES;
    static const QString NODE_NAME;
    // The native ads-only initialisation (used when no analytics key is configured) and the
    // signal that reports its outcome as [success, message].
    static const QString ADS_ONLY_INIT_METHOD;
    static const QString ADS_ONLY_INIT_SIGNAL;

    // Makes a node of the plugin's kind when the registry holds none.
    using NodeFactory = std::function<QObject *(QObject *parent)>;

    AdsPluginLink(PluginRegistry &plugins, QObject *parent);

    void set_node_factory(NodeFactory factory) { node_factory_ = std::move(factory); }

    QObject *native() const;
    bool has_plugin() const { return native() != nullptr; }
    // Finds the node in the registry, or makes one and registers it; false when neither works.
    bool find_node();
    bool has_node() const { return !node_.isNull(); }

    void apply_units(const AdsUnits &units);
    bool node_initialized() const;
    void initialize();
    void set_debug(bool on);
    // The native object offers the ads-only initialisation.
    bool offers_ads_only_init() const;
    // Starts it; its outcome comes through ads_only_finished.
    void start_ads_only_init();
    // After a successful ads-only initialisation: the node takes the native object and, when
    // it offers that, connects the native events itself.
    void hand_native_to_node();

    bool is_loaded(Kind kind) const;
    void load(Kind kind);
    void show(Kind kind);
    // A plugin that answers at once hands its load result back; one that loads in the
    // background reports it through banner_load_result. Not called: no node to ask.
    struct BannerLoad {
        bool called = false;
        QVariant result;
    };
    BannerLoad load_banner();
    // False only when the node answers that it cannot show the banner.
    bool show_banner();
    void hide_banner();

    // The node's events reach the signals below from these calls on, once each.
    void listen_to_init_events();
    void listen_to_ad_events();

signals:
    void initialized();
    void init_failed(const QString &text);
    void error(const QString &text);
    void ads_only_finished(bool success, const QString &message);

    void loaded(AdsPluginLink::Kind kind);
    void load_failed(AdsPluginLink::Kind kind, const QString &text);
    void opened(AdsPluginLink::Kind kind);
    void closed(AdsPluginLink::Kind kind);
    void show_failed(AdsPluginLink::Kind kind, const QString &text);
    void rewarded(const QString &reward_type, int amount);

    void banner_loaded();
    void banner_load_result(const QVariant &result);
    void banner_load_failed(const QString &text);
    void banner_shown();
    void banner_show_failed(const QString &text);
    // Hidden, or a hide that failed: either way it is not on screen.
    void banner_hidden();

private:
    void _on_ads_only_result(const QVariantList &args);

    PluginRegistry &plugins_;
    NodeFactory node_factory_;
    QPointer<QObject> node_;
    bool init_events_ = false;
    bool ad_events_ = false;
    bool ads_only_events_ = false;
};
