#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class AdsPluginLink;
struct AdsUnits;

// The banner under the launcher: wanted or not; not loaded, loading or loaded; hidden or
// visible. A loaded banner stays loaded when hidden, so the next show presents it at once.
class AdsBanner : public QObject {
    Q_OBJECT
public:
    // The units are the service's, read again as it reads its file; available tells whether
    // this build, this user and the banner unit allow a banner at this moment.
    AdsBanner(AdsPluginLink &link, const AdsUnits &units, std::function<bool()> available, QObject *parent);

    bool is_available() const { return available_(); }
    bool is_loaded() const { return loaded_; }
    bool is_visible() const { return visible_; }

    void show();
    void hide();
    // Loads the banner ahead of its first show; nothing while it loads or once it has.
    void preload();

signals:
    void changed(bool visible);
    // A failure to record as the service's last error; not reported to anyone.
    void failed(const QString &text);

private:
    void _on_loaded();
    void _on_load_result(const QVariant &result);
    void _on_load_failed(const QString &text);
    void _present();
    void _set_visible(bool visible);

    AdsPluginLink &link_;
    const AdsUnits &units_;
    std::function<bool()> available_;
    bool loading_ = false;
    bool loaded_ = false;
    bool visible_ = false;
    bool wanted_ = false;
};
