#pragma once

#include "tabs/content_tab_base.h"

class ScreenRegistry;

// The content section of the student's driving instructor: its materials and lessons under the tab key
// "instructor".
class InstructorTab : public ContentTabBase {
    Q_OBJECT
public:
    explicit InstructorTab(ContentContext context, QWidget *parent = nullptr);

    static ContentSectionHooks section_hooks();
    static void register_screen(ScreenRegistry &registry);
};
