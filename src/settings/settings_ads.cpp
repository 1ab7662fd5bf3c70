/*
 * Forwards advert requests to the service given at construction, while the signals come from the
 * shared instance that subscribe() looks up; both are held in guarded pointers that turn null once
 * the service is destroyed.
 */
#include "settings/settings_ads.h"

#include "ads/ads_service.h"

AdsServiceLink::AdsServiceLink(AdsService &service, QObject *parent) : SettingsAds(parent), service_(&service) {}

QJsonValue AdsServiceLink::describe()
{
    if (!service_)
        return QJsonValue(QJsonValue::Undefined);
    return service_->describe();
}

void AdsServiceLink::show_interstitial_now()
{
    if (service_)
        service_->show_interstitial_now();
}

bool AdsServiceLink::subscribe()
{
    AdsService *shared = AdsService::get_instance();
    if (!shared)
        return false;
    // A second connection to the same service would relay each signal twice.
    if (followed_ == shared)
        return true;
    if (followed_)
        disconnect(followed_, nullptr, this, nullptr);
    followed_ = shared;
    connect(shared, &AdsService::ad_unavailable, this, &SettingsAds::ad_unavailable);
    connect(shared, &AdsService::interstitial_closed, this, &SettingsAds::interstitial_closed);
    return true;
}
