// Android only: the bridges to the Java plugins that the Android package ships. Each bridge is
// a QObject that forwards its operations over JNI and re-emits the plugin's callbacks as
// signals; it answers the presence probe for the Java methods it can reach.
#include "platform/plugin_registry.h"

void register_platform_plugins(PluginRegistry &registry)
{
    // The push-messaging bridge is registered here once its JNI layer lands; until then the
    // Android build, like the desktop one, relies on polling the notification inbox.
    Q_UNUSED(registry);
}
