/*
 * Carries an advert request from request() to the plugin's last event: it marks the kind pending,
 * arms the watchdog and loads or shows, and the link's signals connected in the constructor then
 * move the request on or end it. The watchdog covers loading and the wait for the opening, not the
 * time on screen. Failure texts go into last_error_, a string owned by the caller, even when a
 * silent interstitial goes unreported.
 */
#include "ads/ads_requests.h"

#include "ads/ads_rules.h"
#include "ads/ads_state.h"
#include "ads/ads_units.h"
#include "ads/ads_watchdog.h"

AdsRequests::AdsRequests(AdsPluginLink &link, AdsWatchdog &watchdog, AdsStateFile &state, QString &last_error,
                         QObject *parent)
    : QObject(parent), link_(link), watchdog_(watchdog), state_(state), last_error_(last_error)
{
    connect(&link_, &AdsPluginLink::loaded, this, &AdsRequests::_on_loaded);
    connect(&link_, &AdsPluginLink::load_failed, this, &AdsRequests::_on_load_failed);
    connect(&link_, &AdsPluginLink::show_failed, this, &AdsRequests::_on_failed);
    connect(&link_, &AdsPluginLink::opened, this, &AdsRequests::_on_opened);
    connect(&link_, &AdsPluginLink::closed, this, &AdsRequests::_on_closed);
    connect(&link_, &AdsPluginLink::rewarded, this, &AdsRequests::_on_rewarded);
}

bool AdsRequests::_reports(Kind kind) const
{
    return kind == Kind::Rewarded || !interstitial_silent_;
}

void AdsRequests::report_unavailable(const QString &reason)
{
    last_error_ = AdsRules::failure_text(reason);
    emit ad_unavailable(last_error_);
}

void AdsRequests::request(Kind kind, bool silent)
{
    // With the limit of 300 s, a request pending since 1000 still blocks at 1300 and gives way at
    // 1301.
    if (_pending(kind) && AdsRules::blocks_new_request(pending_since_, state_.now()))
        return;
    _pending(kind) = true;
    pending_since_ = state_.now();
    if (kind == Kind::Interstitial)
        interstitial_silent_ = silent;
    if (link_.is_loaded(kind)) {
        _show_loaded(kind);
    } else {
        // The pending flag and the time limit are set before the plugin is called, so an answer
        // arriving inside load() finds its request and can end it.
        watchdog_.arm(AdsRules::NO_FILL_TEXT, AdsRules::LOAD_TIMEOUT_SEC);
        link_.load(kind);
    }
}

void AdsRequests::_show_loaded(Kind kind)
{
    watchdog_.arm(AdsRules::SHOW_TIMEOUT_TEXT, AdsRules::LOAD_TIMEOUT_SEC);
    link_.show(kind);
}

void AdsRequests::expire(const QString &reason)
{
    if (rewarded_pending_) {
        rewarded_pending_ = false;
        report_unavailable(reason);
        return;
    }
    if (interstitial_pending_) {
        interstitial_pending_ = false;
        if (_reports(Kind::Interstitial))
            report_unavailable(reason);
    }
}

void AdsRequests::_on_loaded(Kind kind)
{
    // An advert that finishes loading after its request expired must not open unasked.
    if (!_pending(kind))
        return;
    if (!link_.has_node()) {
        _pending(kind) = false;
        watchdog_.disarm();
        if (_reports(kind))
            report_unavailable(AdsRules::NOT_INITED_TEXT);
        return;
    }
    _show_loaded(kind);
}

void AdsRequests::_on_load_failed(Kind kind, const QString &text)
{
    // A late failure of a request that has ended is only recorded.
    if (!_pending(kind)) {
        last_error_ = AdsRules::failure_text(text);
        return;
    }
    _on_failed(kind, text);
}

void AdsRequests::_on_failed(Kind kind, const QString &text)
{
    _pending(kind) = false;
    watchdog_.disarm();
    last_error_ = AdsRules::failure_text(text);
    if (_reports(kind))
        report_unavailable(last_error_);
}

// The pending flag stays set here, so the open advert itself keeps a new request of its kind out.
void AdsRequests::_on_opened(Kind kind)
{
    // No time limit applies while the advert is on screen.
    watchdog_.disarm();
    if (kind == Kind::Interstitial)
        state_.count_showing();
}

void AdsRequests::_on_closed(Kind kind)
{
    _pending(kind) = false;
    watchdog_.disarm();
    if (kind == Kind::Interstitial)
        emit interstitial_closed();
    emit ad_closed();
}

void AdsRequests::_on_rewarded(const QString &type, int amount)
{
    // A close event that follows finds the flag already cleared and still emits ad_closed.
    rewarded_pending_ = false;
    watchdog_.disarm();
    qCInfo(lcAds, "[ADS] rewarded: %s x%d", qPrintable(type), amount);
    emit rewarded_granted(type, amount);
}
