/*
 * Fills the shared section frame with the slots view: a plus button in the title row, a summary
 * chip beside the connection chip, and a panel opened in the mode that fits the user's role. The
 * base class drives it through the overridden hooks, and start() must come last in the constructor
 * because those hooks use the button and the chip. Becoming visible again reopens the panel for
 * the current role. Pulling down in the panel's scroll area runs a sync that finishes
 * asynchronously.
 */
#include "schedule/schedule_tab.h"

#include "app/screen_registry.h"
#include "schedule/schedule_panel.h"
#include "schedule/schedule_tab_rules.h"
#include "services/config.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>

ScheduleTab::ScheduleTab(ScheduleSectionContext context, QWidget *parent)
    : ScheduleSection(std::move(context),
                      Texts{QStringLiteral("Slots"), ScheduleTabRules::TITLE_TEXT, ScheduleTabRules::TAB_CAPTION,
                            ScheduleTabRules::GUEST_TITLE, ScheduleTabRules::GUEST_HINT,
                            ScheduleTabRules::UNAVAILABLE_TITLE, ScheduleTabRules::UNAVAILABLE_HINT,
                            SchedulePanel::NODE_NAME},
                      parent)
{
    setObjectName(QStringLiteral("ScheduleTab"));
    plus_button_ = UIKit::icon_button(QStringLiteral("+"), ScheduleTabRules::PLUS_TOOLTIP);
    plus_button_->setObjectName(QStringLiteral("SlotsPlusButton"));
    // The kit's icon button, with its glyph in the accent colour at rest as well.
    plus_button_->set_look_recipe([] {
        // The colours are read inside the recipe, so each run picks up their values at that moment
        // instead of those at construction.
        ControlLook look;
        look.normal = UIKit::_box(UIKit::SURFACE_ALT, 8, 12);
        look.hover = UIKit::_box(KitColor::lightened(UIKit::SURFACE_ALT, 0.07), 8, 12);
        look.pressed = UIKit::_soft_box(8, 12);
        look.disabled = UIKit::_box(UIKit::quiet_fill(UIKit::SURFACE, UIKit::SURFACE_ALT), 8, 12);
        look.focus = UIKit::_empty_box();
        look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::ACCENT;
        look.text_disabled = UIKit::MUTED;
        return look;
    });
    connect(plus_button_, &QPushButton::clicked, this, &ScheduleTab::on_plus_pressed);
    UIKit::box_layout(title_row_)->addWidget(plus_button_, 0, Qt::AlignVCenter);
    summary_chip_ = new StateChip(ScheduleTabRules::SUMMARY_PREFIX + QStringLiteral("0"), UIKit::ACCENT_INFO);
    // The constructor has no argument for the soft info fill, so the chip is set once more with
    // its own text to turn it on.
    summary_chip_->set(summary_chip_->text(), UIKit::ACCENT_INFO, true);
    summary_chip_->setObjectName(QStringLiteral("SlotsSummaryChip"));
    summary_chip_->setToolTip(ScheduleTabRules::SUMMARY_TOOLTIP);
    summary_chip_->hide();
    UIKit::box_layout(state_row_)->addWidget(summary_chip_, 0, Qt::AlignVCenter);
    // The stretch after both chips keeps them at the start of the row.
    UIKit::box_layout(state_row_)->addStretch(1);
    start();
}

void ScheduleTab::register_screen(ScreenRegistry &registry)
{
    // The section's panel factory creates the panel by this layout key, so the key has to be
    // registered; the check avoids adding it again when it is already there.
    if (!registry.contains(SchedulePanel::LAYOUT))
        SchedulePanel::register_screen(registry);
    registry.add(Config::scene_for_tab(QStringLiteral("slots")), [](ScreenContext &screen) -> QWidget * {
        return new ScheduleTab(ScheduleSection::context_for(screen));
    });
}

QString ScheduleTab::summary_text() const
{
    // isVisibleTo() asks whether the chip would show if the tab did, so the text is also available
    // while the tab itself is hidden. A hidden chip or state row gives an empty string.
    return summary_chip_ && summary_chip_->isVisibleTo(this) ? summary_chip_->text() : QString();
}

QString ScheduleTab::subtitle_text() const
{
    return ScheduleTabRules::subtitle(logged_in(), role());
}

void ScheduleTab::set_up_panel(SchedulePanel *panel)
{
    panel->set_embedded(true);
    panel->set_collapsed_mode(false);
}

void ScheduleTab::open_panel_as_needed(SchedulePanel *panel)
{
    panel->set_embedded(true);
    // Also forgets the days' own choices: an opening shows every day expanded.
    panel->set_collapsed_mode(false);
    _open_for_role(panel);
}

void ScheduleTab::_open_for_role(SchedulePanel *panel)
{
    // The role is read afresh on each opening, so a panel that is kept across a change of role
    // switches mode the next time it is opened.
    switch (ScheduleTabRules::mode_for_role(role())) {
    case ScheduleTabRules::PanelMode::Student:
        panel->open_for_student();
        break;
    case ScheduleTabRules::PanelMode::Admin:
        panel->open_for_admin();
        break;
    case ScheduleTabRules::PanelMode::Teacher:
        panel->open_for_teacher();
        break;
    }
}

void ScheduleTab::after_open()
{
    _attach_pull_refresh();
}

void ScheduleTab::refresh_own_state()
{
    plus_button_->setVisible(ScheduleTabRules::can_open_slots(logged_in(), role()));
    // Without a panel the count is 0, and the rules are told separately that there is none, so
    // they can tell that from a panel with no lessons.
    const int upcoming = panel() ? panel()->upcoming_lessons_count() : 0;
    const QString text = ScheduleTabRules::summary_text(logged_in(), panel() != nullptr, upcoming);
    if (!text.isEmpty())
        summary_chip_->set(text, UIKit::ACCENT_INFO, true);
    // An empty text means no chip; its old text stays in it unseen until the next non-empty one.
    summary_chip_->setVisible(!text.isEmpty());
}

void ScheduleTab::on_visibility(bool shown)
{
    // Reopens by role only, without the collapse reset of a full opening, so returning to the tab
    // does not itself discard which days were folded. A guest or unavailable card is left alone.
    if (shown && is_opened() && panel()) {
        _open_for_role(panel());
        _attach_pull_refresh();
    }
    refresh_state();
}

void ScheduleTab::on_plus_pressed()
{
    if (!logged_in()) {
        toast_warning(ScheduleTabRules::GUEST_TITLE);
        return;
    }
    // Must precede the is_opened() test. After a login while the guest card is still up, this
    // replaces the card with a new, unopened panel, so the test below is true and open_panel()
    // runs before the dialog is shown.
    if (!ensure_panel()) {
        show_unavailable_state();
        return;
    }
    if (!is_opened())
        open_panel();
    // Read again, since opening may have changed what is hosted.
    if (SchedulePanel *opened = panel())
        opened->open_slots_dialog();
}

void ScheduleTab::_attach_pull_refresh()
{
    SchedulePanel *host = panel();
    if (!host)
        return;
    QPointer<ScheduleTab> self(this);
    UIKit::attach_pull_to_refresh(host->frame().scroll, host->frame().content, [self] {
        if (self)
            self->_on_pull_refresh();
    });
}

void ScheduleTab::_on_pull_refresh()
{
    SchedulePanel *host = panel();
    if (!host)
        return;
    QPointer<PullToRefresh> pull = host->pull_refresh();
    // Taken before the sync starts, so finish() is told which pull it belongs to even if the count
    // moves on meanwhile.
    const int refresh = pull ? pull->refresh_count() : 0;
    // State goes in as parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures would live in the temporary lambda, which is gone once this statement ends.
    // The guarded pointers let the code after the wait notice that the tab or the pull control was
    // destroyed in between.
    [](QPointer<ScheduleTab> self, QPointer<SchedulePanel> panel, QPointer<PullToRefresh> pull,
       int refresh) -> QCoro::Task<> {
        // The panel was checked just above and the task runs at once up to its first suspension,
        // so it is still there for this call; it is not touched after the wait.
        co_await panel->sync_now_awaited();
        if (pull)
            pull->finish(refresh);
        if (self)
            self->_attach_pull_refresh();
    }(QPointer<ScheduleTab>(this), QPointer<SchedulePanel>(host), pull, refresh);
}
