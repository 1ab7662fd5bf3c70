#include "main/tab_keys.h"

#include "services/config.h"

#include <algorithm>

namespace TabKeys {

QStringList resolve(const Who &who, const QStringList &order)
{
    // The permitted keys come in the table's order from the session; a server that lists them
    // in another order must not scatter the tiles, so they are put in order here as well.
    QStringList keys = who.permitted;
    std::stable_sort(keys.begin(), keys.end(), [&order](const QString &a, const QString &b) {
        const qsizetype ia = order.indexOf(a);
        const qsizetype ib = order.indexOf(b);
        return (ia < 0 ? order.size() : ia) < (ib < 0 ? order.size() : ib);
    });
    keys.removeDuplicates();
    keys = inject(keys, QStringLiteral("journal"), who.role == QLatin1String("teacher"), order);
    keys = inject(keys, QStringLiteral("chat"), who.can_chat, order);
    keys = inject(keys, QStringLiteral("settings"), true, order);
    keys = inject(keys, QStringLiteral("authors"), true, order);
    keys = inject(keys, QStringLiteral("exit"), true, order);
    return keys;
}

QStringList inject(QStringList keys, const QString &key, bool allowed, const QStringList &order)
{
    const qsizetype own = order.indexOf(key);
    if (!allowed || keys.contains(key) || own < 0)
        return keys;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (order.indexOf(keys[i]) > own) {
            keys.insert(i, key);
            return keys;
        }
    }
    keys.append(key);
    return keys;
}

QString title_of(const QString &key)
{
    const QString title = Config::tab_title(key).trimmed();
    if (title.isEmpty() || title == key)
        return QStringLiteral("Раздел «%1»").arg(key);
    return title;
}

} // namespace TabKeys
