#pragma once

#include "app/screen_registry.h"
#include "tickets/speedrun.h"
#include "tickets/ticket_store.h"
#include "tickets/ticket_view.h"
#include "tabs/tickets_tab_rules.h"
#include "tabs/tickets_tab_view.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class KitDialog;
class ToastSink;

// What the tickets section needs of the app.
struct TicketsTabContext {
    Clock &clock;
    ToastSink &toasts;
    // Asks the advertising service for a possible interstitial after an event.
    std::function<void(const QString &reason)> interstitial;
    // Each ticket screen makes its own store over the app's one progress state (required).
    std::function<std::unique_ptr<TicketStore>()> make_store;
    // The overlays, made on first use over the section; an empty factory is a missing screen.
    std::function<TicketView *(QWidget *owner)> make_ticket_view;
    std::function<Speedrun *(QWidget *owner)> make_speedrun;
};

// The exam tickets of the chosen licence category with each ticket's best result, the last
// ticket to continue, the two speed-runs and the progress screen with the answer statistics
// and the worst questions. Works on the device alone, for guests as for everyone.
class TicketsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int PROGRESS_MISTAKES_LIMIT = TicketsTabRules::PROGRESS_MISTAKES_LIMIT;
    static constexpr int PASS_MARK = TicketsTabRules::PASS_MARK;
    static inline const QString &EMPTY_TEXT = TicketsTabRules::EMPTY_TEXT;
    static inline const QString &HINT_TEXT = TicketsTabRules::HINT_TEXT;

    explicit TicketsTab(TicketsTabContext context, QWidget *parent = nullptr);
    ~TicketsTab() override;

    static void register_screen(ScreenRegistry &registry);
    // The factories of the app's overlays over a store each from make_store.
    static void add_overlay_factories(TicketsTabContext &context);

    Q_INVOKABLE void open_ticket(const QString &ticket_id, const QString &ticket_title = {});
    void start_speedrun(const QString &mode, const QString &ticket_id = {});
    void open_progress();
    void close_progress();
    void refresh();
    void reset_progress();
    void repeat_mistakes();
    // Opens the confirmation of "Сбросить статистику".
    void ask_reset_stats();

    TicketStore &store() { return *store_; }
    TicketView *ticket_view() const { return ticket_view_; }
    Speedrun *speedrun() const { return speedrun_; }
    QWidget *progress_screen() const { return progress_.screen; }

protected:
    // The list is drawn when the section is first shown: the shell makes every section when it
    // starts, and reading a learner's whole progress then would hold up the launcher.
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _draw();
    TicketView *_ensure_ticket_view();
    Speedrun *_ensure_speedrun();

    TicketsTabContext context_;
    std::unique_ptr<TicketStore> store_;
    QPointer<TicketView> ticket_view_;
    QPointer<Speedrun> speedrun_;
    QPointer<KitDialog> reset_dialog_;
    TicketsTabView::Frame frame_;
    bool drawn_ = false;
    // Built on first opening.
    TicketsTabView::Progress progress_;
};
