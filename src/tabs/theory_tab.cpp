/*
 * Supplies the key, captions and teacher field of the theory section to ContentTabBase, which it
 * otherwise leaves unchanged, and registers the tab under the scene that Config gives for
 * "theory".
 */
#include "tabs/theory_tab.h"

#include "app/screen_registry.h"
#include "services/config.h"

TheoryTab::TheoryTab(ContentContext context, QWidget *parent)
    : ContentTabBase(section_hooks(), std::move(context), parent)
{
}

// Static, since the constructor calls it before the base part exists. Position alone gives each
// string its role, so keep the order when editing.
ContentSectionHooks TheoryTab::section_hooks()
{
    return ContentSectionHooks{QStringLiteral("theory"),
                               QStringLiteral("Теория"),
                               QStringLiteral("Материалы и расписание теоретических занятий"),
                               QStringLiteral("Написать преподавателю"),
                               QStringLiteral("teacherTheoryId"),
                               QStringLiteral("Материалы от преподавателя теории"),
                               QStringLiteral("Ближайшие теоретические занятия")};
}

void TheoryTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Config::scene_for_tab(QStringLiteral("theory")),
                 [](ScreenContext &screen) -> QWidget * { return new TheoryTab(ContentContext::of(screen)); });
}
