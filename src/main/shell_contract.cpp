/*
 * Ties sections to the shell at run time by looking signatures up in Qt's meta-objects, so a
 * section needs no common base class and may declare just some of the signals. A name that is not
 * found is passed over without an error.
 */
#include "main/shell_contract.h"

#include "platform/json_text.h"

#include <QMetaMethod>
#include <QObject>

namespace ShellContract {

const QList<Link> &links()
{
    // The lookup compares text, so entries stay in Qt's normalised form: a const QString &
    // parameter is written QString, with no spaces.
    static const QList<Link> table = {
        {"chat_requested(QString)", "_on_chat_requested(QString)"},
        {"chat_open_requested(QString)", "_on_chat_open_requested(QString)"},
        {"slots_requested()", "_on_slots_requested()"},
        {"open_login_requested()", "_on_open_login_requested()"},
        {"open_tickets_requested()", "_on_open_tickets_requested()"},
        {"open_tab_requested(QString)", "_on_open_tab_requested(QString)"},
        {"logout_requested()", "_on_logout_requested()"},
        {"pin_changed(bool)", "_on_pin_changed(bool)"},
        {"appearance_changed(QString)", "_on_appearance_changed(QString)"},
        {"onboarding_requested()", "_on_onboarding_requested()"},
        {"help_requested()", "_on_help_requested()"},
        {"maintenance_changed(bool)", "_on_maintenance_changed(bool)"},
    };
    return table;
}

bool connect_if_declared(QObject *sender, const char *signal, QObject *receiver, const char *slot)
{
    if (!sender || !receiver)
        return false;
    const int signal_index = sender->metaObject()->indexOfSignal(signal);
    const int slot_index = receiver->metaObject()->indexOfMethod(slot);
    if (signal_index < 0 || slot_index < 0)
        return false;
    // Not a unique connection: joining the same pair again would run the slot twice per signal.
    return bool(QObject::connect(sender, sender->metaObject()->method(signal_index), receiver,
                                 receiver->metaObject()->method(slot_index)));
}

QStringList connect_section(QObject *section, QObject *shell)
{
    QStringList connected;
    for (const Link &link : links()) {
        if (connect_if_declared(section, link.signal, shell, link.slot)) {
            const QString signature = QString::fromLatin1(link.signal);
            // Cuts at the bracket: "chat_requested(QString)" has it at index 14, which leaves
            // "chat_requested".
            connected << signature.left(signature.indexOf(QLatin1Char('(')));
        }
    }
    return connected;
}

bool offers(const QObject *target, const char *signature)
{
    return target && target->metaObject()->indexOfMethod(signature) >= 0;
}

void call_section_shown(QObject *page)
{
    // The lookup takes the full signature, invokeMethod the bare name. A null page ends here too,
    // as offers is false for it.
    if (offers(page, "on_section_shown()"))
        QMetaObject::invokeMethod(page, "on_section_shown");
}

QString clean_id(const QJsonValue &value)
{
    return json_text(value, JsonText::ID);
}

QString clean_id(const QString &text)
{
    // The explicit QJsonValue selects the other overload; passing text itself would call this
    // function again without end.
    return clean_id(QJsonValue(text));
}

} // namespace ShellContract
