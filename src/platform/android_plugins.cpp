// Android only: the bridges to the Java plugins that the Android package ships. Each bridge is
// a QObject that forwards its operations over JNI and re-emits the plugin's callbacks as
// signals.
#include "platform/android_ads_plugin.h"
#include "platform/android_push_plugin.h"
#include "platform/plugin_registry.h"

#include <QCoreApplication>

void register_platform_plugins(PluginRegistry &registry)
{
    // A package built without the Java push side gets no plugin, and the app polls its
    // notification inbox instead.
    if (AndroidPushPlugin::java_side_present())
        registry.register_plugin(QString::fromLatin1(AndroidPushPlugin::REGISTRY_NAME),
                                 new AndroidPushPlugin(QCoreApplication::instance()));
    // The advertising plugin comes as its native object and its node; without the Java side the
    // app shows no adverts.
    if (AndroidAdsNative::java_side_present()) {
        registry.register_plugin(QString::fromLatin1(AndroidAdsNative::REGISTRY_NAME),
                                 new AndroidAdsNative(QCoreApplication::instance()));
        registry.register_plugin(QString::fromLatin1(AndroidAdsNode::REGISTRY_NAME),
                                 new AndroidAdsNode(QCoreApplication::instance()));
    }
}
