/*
 * Tracks one banner through loading, showing and hiding, driven by calls from its owner and by
 * events from the plugin link. show() records the wish and either presents a loaded banner or
 * starts a load, whose success event presents it later if it is still wanted. Answers may come as
 * a return value or as an event, even inside the call itself, so the flags are set to tolerate
 * both.
 */
#include "ads/ads_banner.h"

#include "ads/ads_plugin_link.h"
#include "ads/ads_rules.h"
#include "ads/ads_units.h"
#include "platform/plugin_registry.h"

AdsBanner::AdsBanner(AdsPluginLink &link, const AdsUnits &units, std::function<bool()> available, QObject *parent)
    : QObject(parent), link_(link), units_(units), available_(std::move(available))
{
    connect(&link_, &AdsPluginLink::banner_loaded, this, &AdsBanner::_on_loaded);
    connect(&link_, &AdsPluginLink::banner_load_result, this, &AdsBanner::_on_load_result);
    // A blank failure text would wipe the last error; the no-fill text stands in for it.
    connect(&link_, &AdsPluginLink::banner_load_failed, this,
            [this](const QString &text) { _on_load_failed(AdsRules::failure_text(text)); });
    // _present() may have marked the banner visible already; the check keeps changed(true) from
    // being emitted twice for one show.
    connect(&link_, &AdsPluginLink::banner_shown, this, [this] {
        if (!visible_)
            _set_visible(true);
    });
    // Takes back the visible state that _present() may have set before the plugin reported the
    // failure.
    connect(&link_, &AdsPluginLink::banner_show_failed, this, [this](const QString &text) {
        emit failed(AdsRules::failure_text(text));
        _set_visible(false);
    });
    connect(&link_, &AdsPluginLink::banner_hidden, this, [this] { _set_visible(false); });
}

void AdsBanner::show()
{
    wanted_ = true;
    if (!is_available())
        return;
    if (!loaded_)
        preload();
    else
        _present();
}

void AdsBanner::hide()
{
    // Clearing the wish first also covers a hide during loading: _on_loaded() then keeps the
    // banner loaded but does not present it.
    wanted_ = false;
    if (!visible_)
        return;
    // Without a node no hidden event can arrive, so the state is changed here.
    if (!link_.has_node()) {
        _set_visible(false);
        return;
    }
    // The node's event tells when it is gone.
    link_.hide_banner();
}

void AdsBanner::preload()
{
    if (loading_ || loaded_ || !is_available() || !link_.has_node())
        return;
    // Set before the call, because the plugin may report the load from inside it. If _on_loaded()
    // runs there, it clears the flag and the returned result is then ignored.
    loading_ = true;
    const AdsPluginLink::BannerLoad answer = link_.load_banner();
    if (answer.called && answer.result.isValid())
        _on_load_result(answer.result);
    else if (!answer.called)
        loading_ = false;
}

void AdsBanner::_on_loaded()
{
    loading_ = false;
    loaded_ = true;
    qCInfo(lcAds, "[ADS] баннер загружен (%s)", qPrintable(units_.banner));
    if (wanted_ && is_available())
        _present();
}

// Reads only a list as an outcome: [false, "no fill"] is a failure with the last element as its
// text. A list starting with true does not mark the banner loaded; that is left to _on_loaded().
void AdsBanner::_on_load_result(const QVariant &result)
{
    if (!loading_)
        return;
    loading_ = false;
    if (loaded_)
        return;
    if (result.metaType().id() != QMetaType::QVariantList && result.metaType().id() != QMetaType::QStringList)
        return;
    const QVariantList list = result.toList();
    if (!list.isEmpty() && !list.first().toBool())
        _on_load_failed(QStringLiteral("[ADS] баннер не загрузился: %1").arg(PluginProbe::text_of(list.last())));
}

// Whichever way the plugin reports it (the load call's own result or its event), a failed load
// leaves the banner neither loaded nor loading, so the next show loads it again.
void AdsBanner::_on_load_failed(const QString &text)
{
    loading_ = false;
    loaded_ = false;
    emit failed(text);
}

void AdsBanner::_present()
{
    if (visible_ || !link_.has_node())
        return;
    // Anything but an explicit refusal counts as shown at once, without waiting for the shown
    // event.
    if (link_.show_banner())
        _set_visible(true);
}

void AdsBanner::_set_visible(bool visible)
{
    visible_ = visible;
    emit changed(visible);
}
