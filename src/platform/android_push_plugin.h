#pragma once

#include <QObject>
#include <QString>

// Android only: the push-messaging plugin as the app's plugin registry sees it. Its operations
// go over JNI to the Java class JAVA_CLASS that the Android package ships, and the Java side's
// callbacks come back as this object's signals on the main thread. Operations and signals carry
// the names the push bridge probes first.
class AndroidPushPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr char JAVA_CLASS[] = "org/zorvel/push/PushBridge";
    // The name under which the registry offers it.
    static constexpr char REGISTRY_NAME[] = "PushMessaging";

    // Whether the package carries the Java side; without it the plugin is not registered and
    // the app relies on polling its notification inbox.
    static bool java_side_present();

    explicit AndroidPushPlugin(QObject *parent = nullptr);
    ~AndroidPushPlugin() override;

    Q_INVOKABLE void initialize();
    // The token the Java side holds now; empty until the platform's push service gave one,
    // which then arrives through tokenReceived.
    Q_INVOKABLE QString getToken();
    Q_INVOKABLE void requestPermission();
    Q_INVOKABLE bool subscribeToTopic(const QString &topic);
    Q_INVOKABLE bool unsubscribeFromTopic(const QString &topic);

signals:
    void tokenReceived(const QString &token);
    void messageReceived(const QString &title, const QString &body);
    void permissionGranted();
    void permissionDenied();
    void error(const QString &code);
};
