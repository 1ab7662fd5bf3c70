/*
 * Fills in the hooks that ScheduleSection leaves to a section, so that the shared frame shows the
 * lesson journal. set_up_panel() puts a panel into journal mode, open_panel_as_needed() opens the
 * journal in it, and the sign-in state decides between guest card and panel. The download button
 * sits in the state row and hands its work to the panel.
 */
#include "schedule/journal_tab.h"

#include "app/screen_registry.h"
#include "schedule/schedule_panel.h"
#include "schedule/schedule_tab_rules.h"
#include "services/config.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>

JournalTab::JournalTab(ScheduleSectionContext context, QWidget *parent)
    : ScheduleSection(std::move(context),
                      Texts{QStringLiteral("Journal"), JournalTabRules::TITLE_TEXT, JournalTabRules::TAB_CAPTION,
                            JournalTabRules::GUEST_TITLE, JournalTabRules::GUEST_HINT,
                            JournalTabRules::UNAVAILABLE_TITLE, JournalTabRules::UNAVAILABLE_HINT,
                            QStringLiteral("JournalPanel")},
                      parent)
{
    setObjectName(QStringLiteral("JournalTab"));
    download_ = UIKit::button(JournalTabRules::DOWNLOAD_TEXT);
    download_->setObjectName(QStringLiteral("JournalDownloadButton"));
    connect(download_, &QPushButton::clicked, this, [this] { download_schedule(); });
    UIKit::box_layout(state_row_)->addStretch(1);
    UIKit::box_layout(state_row_)->addWidget(download_, 0, Qt::AlignVCenter);
    // Comes last: refresh_own_state() uses download_ without a null check, so the button has to
    // exist before the section starts calling its hooks.
    start();
}

void JournalTab::register_screen(ScreenRegistry &registry)
{
    // The panel's screen may already be registered, so it is added only when its layout is missing
    // from the registry.
    if (!registry.contains(SchedulePanel::LAYOUT))
        SchedulePanel::register_screen(registry);
    registry.add(Config::scene_for_tab(QStringLiteral("journal")), [](ScreenContext &screen) -> QWidget * {
        return new JournalTab(ScheduleSection::context_for(screen));
    });
}

void JournalTab::refresh()
{
    if (!logged_in())
        show_guest_state();
    else
        open_panel();
}

QString JournalTab::title_text() const
{
    return JournalTabRules::TITLE_TEXT;
}

QCoro::Task<> JournalTab::download_schedule()
{
    // The button is disabled without a panel, but this method is public, so a missing panel is
    // still answered with a toast.
    SchedulePanel *host = panel();
    if (!host) {
        toast_warning(JournalTabRules::NO_DOWNLOAD_TEXT);
        co_return;
    }
    // The panel checks itself after every wait and shows its own toasts.
    co_await host->download_schedule();
}

QString JournalTab::subtitle_text() const
{
    return JournalTabRules::subtitle(logged_in(), role());
}

void JournalTab::set_up_panel(SchedulePanel *panel)
{
    panel->set_journal_mode(true);
}

void JournalTab::open_panel_as_needed(SchedulePanel *panel)
{
    panel->open_journal();
}

void JournalTab::refresh_own_state()
{
    download_->setEnabled(panel() != nullptr);
}

void JournalTab::on_visibility(bool shown)
{
    // Hiding the section, or showing it to a guest, does not open the panel.
    if (shown && logged_in())
        open_panel();
    else
        refresh_state();
}
