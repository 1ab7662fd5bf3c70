/*
 * Runs the factory stored under a path and lists the paths sorted, since QHash keeps no order.
 */
#include "app/screen_registry.h"

QWidget *ScreenRegistry::create(const QString &path, ScreenContext &context) const
{
    const auto it = factories_.constFind(path);
    // Calling an empty std::function would throw, so it counts as no screen.
    if (it == factories_.constEnd() || !*it)
        return nullptr;
    return (*it)(context);
}

QStringList ScreenRegistry::paths() const
{
    QStringList list = factories_.keys();
    list.sort();
    return list;
}
