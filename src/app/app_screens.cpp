#include "app/app_screens.h"

#include "app/placeholder_screen.h"

namespace {

ScreenRegistry::Factory placeholder(const QString &title)
{
    return [title](ScreenContext &) { return new PlaceholderScreen(title); };
}

} // namespace

ScreenRegistry app_screens()
{
    ScreenRegistry registry;
    registry.add(Screens::LOGIN, placeholder(QStringLiteral("Вход")));
    registry.add(Screens::MAIN, placeholder(QStringLiteral("Главная")));
    registry.add(Screens::LOCK, placeholder(QStringLiteral("Введите PIN-код")));
    return registry;
}
