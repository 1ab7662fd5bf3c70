#pragma once

#include "ads/ads_plugin_link.h"

#include <QObject>
#include <QString>

class AdsStateFile;
class AdsWatchdog;

// Rewarded adverts and interstitials from the request to the plugin's last event: idle, then
// pending (loading, or shown but not yet opened, or on screen), then idle again on reward,
// close, failure or expiry. A request pending for longer than STALE_PENDING_SEC counts as idle
// for the next one of its kind. Every opened interstitial is counted in the state file.
class AdsRequests : public QObject {
    Q_OBJECT
public:
    using Kind = AdsPluginLink::Kind;

    // last_error is the service's, which every failure of a request sets.
    AdsRequests(AdsPluginLink &link, AdsWatchdog &watchdog, AdsStateFile &state, QString &last_error, QObject *parent);

    bool is_pending(Kind kind) const { return kind == Kind::Rewarded ? rewarded_pending_ : interstitial_pending_; }
    // Asks the plugin for an advert; a silent interstitial (one the pacing asked for) fails
    // without a report. The plugin must be initialised.
    void request(Kind kind, bool silent);
    // Records the reason (trimmed; the no-fill text when blank) and reports it.
    void report_unavailable(const QString &reason);
    // The watchdog ran out while no initialisation was pending: resolves the first pending
    // request, the rewarded one before the interstitial.
    void expire(const QString &reason);

signals:
    void rewarded_granted(const QString &reward_type, int amount);
    void ad_unavailable(const QString &reason);
    void interstitial_closed();
    void ad_closed();

private:
    bool &_pending(Kind kind) { return kind == Kind::Rewarded ? rewarded_pending_ : interstitial_pending_; }
    bool _reports(Kind kind) const;
    void _show_loaded(Kind kind);
    void _on_loaded(Kind kind);
    void _on_load_failed(Kind kind, const QString &text);
    void _on_failed(Kind kind, const QString &text);
    void _on_opened(Kind kind);
    void _on_closed(Kind kind);
    void _on_rewarded(const QString &type, int amount);

    AdsPluginLink &link_;
    AdsWatchdog &watchdog_;
    AdsStateFile &state_;
    QString &last_error_;
    bool rewarded_pending_ = false;
    bool interstitial_pending_ = false;
    // One value for both kinds: the latest request of either.
    double pending_since_ = 0.0;
    bool interstitial_silent_ = false;
};
