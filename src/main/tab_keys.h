#pragma once

#include <QString>
#include <QStringList>

// Which section keys a user gets: the permitted ones plus the shell's own local tiles, always
// in the order of the section table.
namespace TabKeys {

// What the resolution reads of the session.
struct Who {
    QStringList permitted;
    QString role;
    bool can_chat = false;
};

QStringList resolve(const Who &who, const QStringList &order);
// Puts key into keys at its place in order, unless it is not allowed, already there or unknown.
QStringList inject(QStringList keys, const QString &key, bool allowed, const QStringList &order);
// The tile and placeholder title of a key.
QString title_of(const QString &key);

} // namespace TabKeys
