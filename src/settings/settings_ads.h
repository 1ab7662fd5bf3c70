#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>

class AdsService;

// The advertising service as the settings section reaches it: an optional part of the build,
// whose shared instance it asks for a status and an interstitial shown at once, and whose two
// signals it follows once subscribed. The section holds none when the build has no adverts.
class SettingsAds : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the service offers an interstitial on request.
    virtual bool offers_show_now() const = 0;
    // The service's status; an undefined value when it gives no answer.
    virtual QJsonValue describe() = 0;
    virtual void show_interstitial_now() = 0;
    // Relays the shared service's ad_unavailable and interstitial_closed through this object's
    // signals; false while there is no shared service to follow.
    virtual bool subscribe() = 0;

signals:
    void ad_unavailable(const QString &reason);
    void interstitial_closed();
};

// The app's advertising service behind that face.
class AdsServiceLink final : public SettingsAds {
    Q_OBJECT
public:
    explicit AdsServiceLink(AdsService &service, QObject *parent = nullptr);

    bool offers_show_now() const override { return true; }
    QJsonValue describe() override;
    void show_interstitial_now() override;
    bool subscribe() override;

private:
    QPointer<AdsService> service_;
    QPointer<AdsService> followed_;
};
