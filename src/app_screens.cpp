/*
 * Fills one registry by handing it to each screen class in turn, which adds its own entries, and
 * returns it by value. The order of the calls matters: the shell has to see which sections are
 * already there, and a path added twice keeps the later factory. A new screen needs its call here,
 * or the navigator answers ERR_CANT_OPEN for its path.
 */
#include "app_screens.h"

#include "auth/login.h"
#include "authors/authors_tab.h"
#include "chat/chat_tab.h"
#include "chat/chat_window.h"
#include "help/application_form.h"
#include "help/help_screen.h"
#include "help/help_tab.h"
#include "lock/lock_screen.h"
#include "main/main_shell_screen.h"
#include "onboarding/onboarding_overlay.h"
#include "qr/qr_scanner.h"
#include "qr/qr_show.h"
#include "schedule/journal_tab.h"
#include "schedule/schedule_tab.h"
#include "settings/settings_tab.h"
#include "security/security_screen.h"
#include "staff/students_tab.h"
#include "staff/users_manage.h"
#include "staff/users_tab.h"
#include "tabs/home_tab.h"
#include "tabs/instructor_tab.h"
#include "tabs/theory_tab.h"
#include "tabs/tickets_tab.h"

ScreenRegistry app_screens()
{
    ScreenRegistry registry;
    LoginScreen::register_screen(registry);
    // The sections before the shell, which stands placeholders in for the ones still missing.
    HomeTab::register_screen(registry);
    InstructorTab::register_screen(registry);
    TheoryTab::register_screen(registry);
    HelpTab::register_screen(registry);
    ScheduleTab::register_screen(registry);
    JournalTab::register_screen(registry);
    TicketsTab::register_screen(registry);
    ApplicationForm::register_screen(registry);
    AuthorsTab::register_screen(registry);
    SettingsTab::register_screen(registry);
    ChatTab::register_screen(registry);
    // The chat window the shell lays over its sections.
    ChatWindow::register_screen(registry);
    // What is registered below this line comes too late for the shell to see. It still wins over
    // an entry the shell made under the same path, because add() overwrites.
    MainShellScreens::register_screens(registry);
    OnboardingOverlay::register_screen(registry);
    HelpScreen::register_screen(registry);
    QrScannerScreen::register_screen(registry);
    QrShowScreen::register_screen(registry);
    LockScreen::register_screen(registry);
    SecurityScreen::register_screen(registry);
    UsersManage::register_screen(registry);
    UsersTab::register_screen(registry);
    StudentsTab::register_screen(registry);
    return registry;
}
