#pragma once

#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

// Platform plugins (push messaging, QR codes, camera, …) are QObjects that the platform layer
// registers under their own names when the app starts. The app finds them by name and reaches
// their operations and signals only through the meta-object system, because different plugin
// versions name them differently and a build may carry none at all.
class PluginRegistry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The registry does not own the plugin; a plugin that is destroyed drops out of it.
    // An empty name or a null object registers nothing; a second object under a name replaces the first.
    void register_plugin(const QString &name, QObject *plugin);
    QObject *find(const QString &name) const;
    // The first of the names under which a plugin is registered, with that name in found_name.
    QObject *first_of(const QStringList &names, QString *found_name = nullptr) const;
    // Every name under which a live plugin is registered, in registration order.
    QStringList names() const;

private:
    QStringList order_;
    QHash<QString, QPointer<QObject>> plugins_;
};

// Registers the plugins that this platform build ships. The desktop build has none; the
// Android build adds its bridges to the Java plugins.
void register_platform_plugins(PluginRegistry &registry);

// Probing and calling plugin objects by name.
namespace PluginProbe {

// An operation `bool has_method(QString)` that a plugin may offer to answer for names it
// serves without declaring them, and the dispatcher `QVariant call(QString, QVariantList)`
// through which such names are then called.
inline constexpr char PRESENCE_PROBE[] = "has_method";
inline constexpr char DISPATCHER[] = "call";

struct Call {
    bool called = false;
    QVariant result; // invalid when the operation returns nothing
};

// Present when the plugin's presence probe answers true for the name, or when the object
// declares an operation (slot or invokable) of that name. An empty name or a null object never is.
bool has_operation(QObject *object, const QString &name);
// Calls the named operation with the arguments, converted to the operation's parameter types.
Call call(QObject *object, const QString &name, const QVariantList &args = {});
// Calls the first present candidate; later candidates are not tried, whatever it answers.
Call call_first(QObject *object, const QStringList &candidates, const QVariantList &args = {});

// Operation names without those that every QObject has and without names that begin with
// "_", without repeats, sorted.
QStringList operation_names(const QObject *object);
// Signal names without repeats, sorted.
QStringList signal_names(const QObject *object);

// Connects any signal, whatever its parameter types, to a handler that receives the signal's
// arguments as variants. The connection lives as long as both the sender and context do.
bool connect_signal(QObject *sender, const QMetaMethod &signal, QObject *context,
                    std::function<void(const QVariantList &)> handler);
// The signal of that name with the most parameters; invalid when the object has none. moc lists
// a signal declared with default arguments once per shortened form, and every form fires on one
// emit, so a name is connected through this one form only.
QMetaMethod find_signal(const QObject *object, const QByteArray &name);
// Connects the named signal, when the object has one, once (through find_signal).
bool connect_named_signal(QObject *sender, const QByteArray &name, QObject *context,
                          std::function<void(const QVariantList &)> handler);

// A value a plugin handed over, as text: texts as they are, numbers in digits, nothing and
// records or lists as an empty text.
QString text_of(const QVariant &value);

} // namespace PluginProbe
