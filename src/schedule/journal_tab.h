#pragma once

#include "schedule/schedule_section.h"

#include <QCoroTask>

class KitButton;
class ScreenRegistry;

// The teacher's lesson journal: the schedule panel in its journal layout (cancellation requests,
// lessons to mark, the students' statistics) under a header with the connection chip and the
// schedule download. The panel loads as soon as the shell makes the section and again every
// time the section is shown.
class JournalTab : public ScheduleSection {
    Q_OBJECT
public:
    explicit JournalTab(ScheduleSectionContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    // Null when there is none or a card took its place.
    SchedulePanel *journal_panel() const { return panel(); }
    // The guest card when nobody is signed in, else the panel opened again.
    void refresh();
    QString title_text() const;
    KitButton *download_button() const { return download_; }
    // The download button's press; ends after the panel's toast.
    QCoro::Task<> download_schedule();

protected:
    QString subtitle_text() const override;
    void set_up_panel(SchedulePanel *panel) override;
    void open_panel_as_needed(SchedulePanel *panel) override;
    void refresh_own_state() override;
    void on_visibility(bool shown) override;

private:
    KitButton *download_ = nullptr;
};
