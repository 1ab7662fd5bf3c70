#pragma once

#include "tabs/content_tab_base.h"

class ScreenRegistry;

// The content section of the student's theory teacher: its materials and lessons under the tab key
// "theory".
class TheoryTab : public ContentTabBase {
    Q_OBJECT
public:
    explicit TheoryTab(ContentContext context, QWidget *parent = nullptr);

    static ContentSectionHooks section_hooks();
    static void register_screen(ScreenRegistry &registry);
};
