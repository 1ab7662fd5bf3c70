/*
 * Supplies the key, captions and teacher field of the instructor section to ContentTabBase, which
 * it otherwise leaves unchanged, and registers the tab under the scene that Config gives for
 * "instructor".
 */
#include "tabs/instructor_tab.h"

#include "app/screen_registry.h"
#include "services/config.h"

InstructorTab::InstructorTab(ContentContext context, QWidget *parent)
    : ContentTabBase(section_hooks(), std::move(context), parent)
{
}

// The strings are told apart by position alone, so a swapped pair would still compile. Static,
// because the constructor needs them before the base exists.
ContentSectionHooks InstructorTab::section_hooks()
{
    return ContentSectionHooks{QStringLiteral("instructor"),
                               QStringLiteral("Инструктор"),
                               QStringLiteral("Материалы и расписание практических занятий"),
                               QStringLiteral("Написать инструктору"),
                               QStringLiteral("teacherInstructorId"),
                               QStringLiteral("Учебные материалы от инструктора"),
                               QStringLiteral("Ближайшие практические занятия")};
}

void InstructorTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Config::scene_for_tab(QStringLiteral("instructor")),
                 [](ScreenContext &screen) -> QWidget * { return new InstructorTab(ContentContext::of(screen)); });
}
