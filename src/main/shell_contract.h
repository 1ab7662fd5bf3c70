#pragma once

#include <QJsonValue>
#include <QList>
#include <QStringList>

class QObject;

// How sections and the shell find each other by name: the shell signals a section may declare,
// and the operations the shell calls on a section or the chat window when they offer them.
namespace ShellContract {

struct Link {
    const char *signal; // normalised signature on the section
    const char *slot; // the shell's receiver
};

// The twelve shell signals, each with the shell slot that receives it.
const QList<Link> &links();
// Connects every shell signal that the section declares; returns their names.
QStringList connect_section(QObject *section, QObject *shell);
// Connects one signal by its signature when sender declares it; false otherwise.
bool connect_if_declared(QObject *sender, const char *signal, QObject *receiver, const char *slot);
bool offers(const QObject *target, const char *signature);
// Calls on_section_shown when the page offers it.
void call_section_shown(QObject *page);
// An id taken from outside data: trimmed, a missing value or its text form counts as empty, and
// so does a flag; a whole number in the 64-bit range comes in digits.
QString clean_id(const QJsonValue &value);
QString clean_id(const QString &text);

} // namespace ShellContract
