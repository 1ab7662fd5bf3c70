/*
 * Keeps plugins by name and reaches their operations and signals through Qt's meta-object system.
 * A call first looks for a declared method with the right number of arguments, then falls back to
 * the plugin's own dispatcher if its presence probe answers for the name; both routes end in
 * invoke(), which converts the arguments and collects the result. Signals travel the other way: a
 * SignalTap owned by the context object receives the raw arguments, wraps them as variants and
 * hands them to the handler.
 */
#include "platform/plugin_registry.h"

#include "platform/json_text.h"

#include <QJsonValue>
#include <QMetaObject>
#include <QSet>

#include <array>

void PluginRegistry::register_plugin(const QString &name, QObject *plugin)
{
    if (name.isEmpty() || !plugin)
        return;
    // Replacing a plugin keeps the name's original place. A name also stays in order_ after its
    // plugin is destroyed, so registering it again does not move it to the end.
    if (!plugins_.contains(name))
        order_.append(name);
    plugins_.insert(name, plugin);
}

QObject *PluginRegistry::find(const QString &name) const
{
    // An unknown name and a destroyed plugin both give null, because the QPointer clears itself
    // when its object dies.
    return plugins_.value(name).data();
}

QObject *PluginRegistry::first_of(const QStringList &names, QString *found_name) const
{
    for (const QString &name : names) {
        if (QObject *plugin = find(name)) {
            if (found_name)
                *found_name = name;
            return plugin;
        }
    }
    // Clearing the name on a miss keeps a value from an earlier search from being taken for a
    // match.
    if (found_name)
        found_name->clear();
    return nullptr;
}

QStringList PluginRegistry::names() const
{
    QStringList live;
    for (const QString &name : order_) {
        if (find(name))
            live.append(name);
    }
    return live;
}

#if !defined(Q_OS_ANDROID)
void register_platform_plugins(PluginRegistry &)
{
    // The desktop build ships no platform plugins: push arrives by polling the inbox instead.
}
#endif

namespace PluginProbe {

namespace {

// Leaves out signals and constructors, which the meta-object lists as well.
bool is_operation(const QMetaMethod &method)
{
    return method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method;
}

// The declared operation of that name taking exactly that many arguments.
QMetaMethod find_operation(const QObject *object, const QByteArray &name, int arg_count)
{
    const QMetaObject *meta = object->metaObject();
    // A derived class's methods have higher indexes than its base's, so searching backwards finds
    // a redeclared method before the inherited one.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (is_operation(method) && method.name() == name && method.parameterCount() == arg_count)
            return method;
    }
    return {};
}

// The argument count is ignored here, unlike in find_operation: a name can be present although no
// form of it takes the arguments given.
bool declares_operation(const QObject *object, const QByteArray &name)
{
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (is_operation(method) && method.name() == name)
            return true;
    }
    return false;
}

constexpr int MAX_ARGS = 3;

// The method must take exactly as many parameters as args holds, which find_operation ensures for
// its callers. The direct connection runs the operation in the calling thread before invoke
// returns, so its result can be read at once.
Call invoke(QObject *object, const QMetaMethod &method, const QVariantList &args)
{
    if (args.size() > MAX_ARGS)
        return {};
    // Each argument travels as the parameter's own type; a QVariant parameter takes it as it is.
    std::array<QVariant, MAX_ARGS> values;
    std::array<QGenericArgument, MAX_ARGS> generic;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QMetaType type = method.parameterMetaType(int(i));
        if (type.id() == QMetaType::QVariant) {
            values[i] = args[i];
            generic[i] = QGenericArgument("QVariant", &values[i]);
            continue;
        }
        values[i] = args[i];
        // A value that cannot be converted is replaced by the type's default: for an int parameter
        // "12" arrives as 12 and "abc" as 0.
        if (!values[i].convert(type))
            values[i] = QVariant(type);
        generic[i] = QGenericArgument(type.name(), values[i].constData());
    }

    const QMetaType return_type = method.returnMetaType();
    QVariant result;
    bool invoked = false;
    if (return_type.id() == QMetaType::Void || !return_type.isValid()) {
        invoked = method.invoke(object, Qt::DirectConnection, generic[0], generic[1], generic[2]);
    } else if (return_type.id() == QMetaType::QVariant) {
        // The operation writes the variant itself, so it gets the address of result and not of the
        // data inside it.
        invoked = method.invoke(object, Qt::DirectConnection, QGenericReturnArgument("QVariant", &result), generic[0],
                                generic[1], generic[2]);
    } else {
        // Creates a default value of the return type first, giving the operation storage to write
        // its answer into.
        result = QVariant(return_type);
        invoked = method.invoke(object, Qt::DirectConnection, QGenericReturnArgument(return_type.name(), result.data()),
                                generic[0], generic[1], generic[2]);
    }
    if (!invoked)
        return {};
    // For an operation without a return value, called is true and the result stays invalid.
    return {true, result};
}

bool probe_answers(QObject *object, const QString &name)
{
    const QMetaMethod probe = find_operation(object, PRESENCE_PROBE, 1);
    if (!probe.isValid())
        return false;
    const Call answer = invoke(object, probe, {name});
    return answer.called && answer.result.toBool();
}

// Receives any signal: moc-free on purpose, so that the arguments arrive as raw pointers
// whose types the signal's own meta-method tells.
class SignalTap final : public QObject {
public:
    SignalTap(const QMetaMethod &signal, std::function<void(const QVariantList &)> handler, QObject *parent)
        : QObject(parent), signal_(signal), handler_(std::move(handler))
    {
    }

    // Without Q_OBJECT the class shares QObject's meta-object, so the first index past QObject's
    // methods is free to stand for relay().
    static int slot_index() { return QObject::staticMetaObject.methodCount(); }

    int qt_metacall(QMetaObject::Call call, int id, void **a) override
    {
        // The base class handles its own indexes and returns the rest reduced by their number, so
        // the tap's index arrives here as 0; a negative id means the call is already handled.
        id = QObject::qt_metacall(call, id, a);
        if (id < 0)
            return id;
        if (call == QMetaObject::InvokeMetaMethod) {
            if (id == 0)
                relay(a);
            --id;
        }
        return id;
    }

private:
    void relay(void **a)
    {
        // a[0] is reserved for a return value, so the signal's arguments start at a[1].
        QVariantList args;
        for (int i = 0; i < signal_.parameterCount(); ++i) {
            const QMetaType type = signal_.parameterMetaType(i);
            // A QVariant argument is copied as it is, so that the handler does not receive a
            // variant wrapped in another.
            if (type.id() == QMetaType::QVariant)
                args.append(*static_cast<const QVariant *>(a[i + 1]));
            else
                args.append(QVariant(type, a[i + 1]));
        }
        // The handler may delete the context and with it this tap: keep the handler alive.
        const auto handler = handler_;
        handler(args);
    }

    QMetaMethod signal_;
    std::function<void(const QVariantList &)> handler_;
};

QStringList sorted_unique(QStringList names)
{
    // Overloads and the shortened forms of default arguments repeat a name in the meta-object.
    names.removeDuplicates();
    names.sort();
    return names;
}

} // namespace

bool has_operation(QObject *object, const QString &name)
{
    if (!object || name.isEmpty())
        return false;
    if (probe_answers(object, name))
        return true;
    return declares_operation(object, name.toUtf8());
}

Call call(QObject *object, const QString &name, const QVariantList &args)
{
    if (!object || name.isEmpty())
        return {};
    // A declared method wins over the dispatcher, and one with more than MAX_ARGS parameters is
    // refused by invoke(). The dispatcher gets the arguments packed into a single list, so that
    // limit does not apply to their number.
    const QMetaMethod method = find_operation(object, name.toUtf8(), int(args.size()));
    if (method.isValid())
        return invoke(object, method, args);
    if (probe_answers(object, name)) {
        const QMetaMethod dispatcher = find_operation(object, DISPATCHER, 2);
        if (dispatcher.isValid())
            return invoke(object, dispatcher, {name, QVariant(args)});
    }
    return {};
}

Call call_first(QObject *object, const QStringList &candidates, const QVariantList &args)
{
    for (const QString &name : candidates) {
        // Presence alone settles the choice: if the present candidate has no form for these
        // arguments, the search still ends with called false.
        if (has_operation(object, name))
            return call(object, name, args);
    }
    return {};
}

QStringList operation_names(const QObject *object)
{
    if (!object)
        return {};
    QStringList names;
    const QMetaObject *meta = object->metaObject();
    // Starting after QObject's methods leaves out inherited slots such as deleteLater.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromUtf8(method.name());
        if (is_operation(method) && !name.startsWith(QLatin1Char('_')))
            names.append(name);
    }
    return sorted_unique(names);
}

QStringList signal_names(const QObject *object)
{
    if (!object)
        return {};
    QStringList names;
    const QMetaObject *meta = object->metaObject();
    // Starting at 0 keeps QObject's own signals, such as destroyed, in the list.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            names.append(QString::fromUtf8(method.name()));
    }
    return sorted_unique(names);
}

bool connect_signal(QObject *sender, const QMetaMethod &signal, QObject *context,
                    std::function<void(const QVariantList &)> handler)
{
    if (!sender || !context || !signal.isValid() || signal.methodType() != QMetaMethod::Signal)
        return false;
    // The context owns the tap, so deleting the context ends the connection. If the sender dies
    // first, the idle tap remains until the context goes.
    auto *tap = new SignalTap(signal, std::move(handler), context);
    const QMetaObject::Connection connection =
        QMetaObject::connect(sender, signal.methodIndex(), tap, SignalTap::slot_index(), Qt::DirectConnection);
    if (!connection) {
        delete tap;
        return false;
    }
    return true;
}

QMetaMethod find_signal(const QObject *object, const QByteArray &name)
{
    if (!object || name.isEmpty())
        return {};
    QMetaMethod found;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name &&
            (!found.isValid() || method.parameterCount() > found.parameterCount()))
            found = method;
    }
    return found;
}

bool connect_named_signal(QObject *sender, const QByteArray &name, QObject *context,
                          std::function<void(const QVariantList &)> handler)
{
    const QMetaMethod signal = find_signal(sender, name);
    return signal.isValid() && connect_signal(sender, signal, context, std::move(handler));
}

QString text_of(const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QJsonValue)
        return json_text(value.value<QJsonValue>(), JsonText::AS_STORED);
    // The accepted types are listed because toString() would also convert others, such as dates;
    // here those give an empty text.
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    default:
        return {};
    }
}

} // namespace PluginProbe
