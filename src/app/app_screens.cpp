/*
 * Builds a fresh registry in which the login, main shell and lock screens register themselves.
 */
#include "app/app_screens.h"

#include "auth/login.h"
#include "lock/lock_screen.h"
#include "main/main_shell_screen.h"

ScreenRegistry app_screens()
{
    ScreenRegistry registry;
    LoginScreen::register_screen(registry);
    MainShellScreens::register_screens(registry);
    LockScreen::register_screen(registry);
    return registry;
}
