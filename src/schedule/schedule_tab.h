#pragma once

#include "schedule/schedule_section.h"

class KitButton;
class ScreenRegistry;

// The slots section: a student books driving lessons, a teacher opens and manages slots, an
// administrator looks on. The schedule panel is embedded under a header with the add button,
// the connection chip and the count of upcoming lessons; it loads as soon as the shell makes
// the section, and again each time the section is shown or pulled down.
class ScheduleTab : public ScheduleSection {
    Q_OBJECT
public:
    explicit ScheduleTab(ScheduleSectionContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    // The upcoming-lessons chip's text; empty while the chip is not there.
    Q_INVOKABLE QString summary_text() const;
    KitButton *plus_button() const { return plus_button_; }
    StateChip *summary_chip() const { return summary_chip_; }
    // The add button's press.
    void on_plus_pressed();

protected:
    QString subtitle_text() const override;
    void set_up_panel(SchedulePanel *panel) override;
    void open_panel_as_needed(SchedulePanel *panel) override;
    void after_open() override;
    void refresh_own_state() override;
    void on_visibility(bool shown) override;

private:
    // Opens the panel for the user's role; the days keep their expanded or collapsed choices.
    void _open_for_role(SchedulePanel *panel);
    void _attach_pull_refresh();
    void _on_pull_refresh();

    KitButton *plus_button_ = nullptr;
    StateChip *summary_chip_ = nullptr;
};
