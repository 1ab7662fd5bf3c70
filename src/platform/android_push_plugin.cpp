/*
 * Carries push messaging between Qt and a Java class in both directions. Calls into Java are
 * static and run on the caller's thread, so their result is there on return. Calls from Java enter
 * through four native functions, which copy their arguments into Qt types and pass a small lambda
 * to deliver(), and that queues the matching signal on the one live plugin. Building a plugin is
 * what registers the native functions, so Java can reach them only after that.
 */
#include "platform/android_push_plugin.h"

#include <QCoreApplication>
#include <QJniEnvironment>
#include <QJniObject>
#include <QMetaObject>
#include <QPointer>

namespace {

// The Java side calls back on its own threads; the live plugin receives the calls queued.
QPointer<AndroidPushPlugin> live_plugin;

// A null Java string becomes an empty QString, so listeners cannot tell the two apart.
QString text_of(jstring value)
{
    return value ? QJniObject(value).toString() : QString();
}

template <typename Emit>
void deliver(Emit emit_on_plugin)
{
    AndroidPushPlugin *plugin = live_plugin.data();
    if (!plugin)
        return;
    // Queued, so the signal is emitted from the event loop of the plugin's thread and not on the
    // Java thread. The pointer is checked again there because the plugin may be gone by then.
    QMetaObject::invokeMethod(
        plugin,
        [target = QPointer<AndroidPushPlugin>(plugin), emit_on_plugin] {
            if (target)
                emit_on_plugin(*target);
        },
        Qt::QueuedConnection);
}

void JNICALL on_token(JNIEnv *, jclass, jstring token)
{
    // Copied before queueing: the jstring reference is valid only until this native call returns,
    // and the lambda runs later.
    const QString text = text_of(token);
    deliver([text](AndroidPushPlugin &plugin) { emit plugin.tokenReceived(text); });
}

void JNICALL on_message(JNIEnv *, jclass, jstring title, jstring body)
{
    const QString title_text = text_of(title);
    const QString body_text = text_of(body);
    deliver([title_text, body_text](AndroidPushPlugin &plugin) { emit plugin.messageReceived(title_text, body_text); });
}

void JNICALL on_permission(JNIEnv *, jclass, jboolean granted)
{
    const bool yes = granted == JNI_TRUE;
    deliver([yes](AndroidPushPlugin &plugin) {
        if (yes)
            emit plugin.permissionGranted();
        else
            emit plugin.permissionDenied();
    });
}

void JNICALL on_error(JNIEnv *, jclass, jstring code)
{
    const QString text = text_of(code);
    deliver([text](AndroidPushPlugin &plugin) { emit plugin.error(text); });
}

bool natives_registered = false;

void register_natives()
{
    if (natives_registered)
        return;
    // Names and signatures must equal the native declarations in the Java class, and the count
    // passed below must equal the number of rows.
    const JNINativeMethod methods[] = {
        {"onToken", "(Ljava/lang/String;)V", reinterpret_cast<void *>(on_token)},
        {"onMessage", "(Ljava/lang/String;Ljava/lang/String;)V", reinterpret_cast<void *>(on_message)},
        {"onPermission", "(Z)V", reinterpret_cast<void *>(on_permission)},
        {"onError", "(Ljava/lang/String;)V", reinterpret_cast<void *>(on_error)},
    };
    QJniEnvironment env;
    // Stays false when registration fails, so the next plugin built tries again.
    natives_registered = env.registerNativeMethods(AndroidPushPlugin::JAVA_CLASS, methods, 4);
}

} // namespace

bool AndroidPushPlugin::java_side_present()
{
    return QJniObject::isClassAvailable(JAVA_CLASS);
}

AndroidPushPlugin::AndroidPushPlugin(QObject *parent) : QObject(parent)
{
    register_natives();
    // The latest plugin built receives the callbacks. The QPointer empties itself when that plugin
    // is destroyed, so the destructor has nothing to undo.
    live_plugin = this;
}

AndroidPushPlugin::~AndroidPushPlugin() = default;

void AndroidPushPlugin::initialize()
{
    QJniObject context(QNativeInterface::QAndroidApplication::context());
    QJniObject::callStaticMethod<void>(JAVA_CLASS, "initialize", "(Landroid/content/Context;)V", context.object());
}

QString AndroidPushPlugin::getToken()
{
    return QJniObject::callStaticObjectMethod(JAVA_CLASS, "token", "()Ljava/lang/String;").toString();
}

void AndroidPushPlugin::requestPermission()
{
    QJniObject::callStaticMethod<void>(JAVA_CLASS, "requestPermission", "()V");
}

bool AndroidPushPlugin::subscribeToTopic(const QString &topic)
{
    // Kept in a local because object() only lends its reference, which must stay valid until the
    // Java call returns.
    const QJniObject text = QJniObject::fromString(topic);
    return QJniObject::callStaticMethod<jboolean>(JAVA_CLASS, "subscribe", "(Ljava/lang/String;)Z",
                                                  text.object<jstring>()) == JNI_TRUE;
}

bool AndroidPushPlugin::unsubscribeFromTopic(const QString &topic)
{
    const QJniObject text = QJniObject::fromString(topic);
    return QJniObject::callStaticMethod<jboolean>(JAVA_CLASS, "unsubscribe", "(Ljava/lang/String;)Z",
                                                  text.object<jstring>()) == JNI_TRUE;
}
