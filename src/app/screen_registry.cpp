#include "app/screen_registry.h"

QWidget *ScreenRegistry::create(const QString &path, ScreenContext &context) const
{
    const auto it = factories_.constFind(path);
    if (it == factories_.constEnd() || !*it)
        return nullptr;
    return (*it)(context);
}
