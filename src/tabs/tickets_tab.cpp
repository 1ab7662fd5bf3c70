#include "tabs/tickets_tab.h"

#include "ads/ads_rules.h"
#include "ads/ads_service.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/toast_sink.h"
#include "tickets/speedrun.h"
#include "tickets/ticket_progress.h"
#include "tickets/ticket_view.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>

TicketsTab::TicketsTab(TicketsTabContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("TicketsTab"));
    Q_ASSERT(context_.make_store);
    store_ = context_.make_store();
    frame_ = TicketsTabView::build_frame(this);
    connect(frame_.stats, &QAbstractButton::clicked, this, &TicketsTab::open_progress);
    connect(frame_.reset, &QAbstractButton::clicked, this, &TicketsTab::reset_progress);
}

TicketsTab::~TicketsTab() = default;

void TicketsTab::add_overlay_factories(TicketsTabContext &context)
{
    Clock *clock = &context.clock;
    auto make_store = context.make_store;
    if (!make_store)
        return;
    context.make_ticket_view = [clock, make_store](QWidget *owner) {
        return new TicketView({*clock, make_store()}, owner);
    };
    context.make_speedrun = [clock, make_store](QWidget *owner) { return new Speedrun({*clock, make_store()}, owner); };
}

void TicketsTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Config::scene_for_tab(QStringLiteral("tickets")), [](ScreenContext &screen) -> QWidget * {
        AppServices *services = &screen.services;
        TicketsTabContext context{services->clock(),
                                  screen.toasts,
                                  [services](const QString &reason) { services->ads().pace(reason); },
                                  [services] { return std::make_unique<TicketStore>(services->ticket_progress()); },
                                  {},
                                  {}};
        add_overlay_factories(context);
        return new TicketsTab(std::move(context));
    });
}

// --- frame and list --------------------------------------------------------------------------

void TicketsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (drawn_)
        return;
    // A read of the progress still on its way ends in the list; meanwhile the section says so
    // rather than hold the window up.
    TicketProgress &progress = store_->progress();
    if (progress.is_read()) {
        _draw();
        return;
    }
    frame_.subtitle->setText(TicketsTabRules::LOADING_TEXT);
    progress.when_read(this, [this] {
        if (!drawn_)
            _draw();
    });
}

void TicketsTab::_draw()
{
    drawn_ = true;
    QWidget *content = frame_.content;
    // The list is drawn anew: a control of it that held the focus (a category chosen by key)
    // hands it to its successor of the same name, or else to the section.
    QWidget *focused = QApplication::focusWidget();
    const QString focused_name = focused && content->isAncestorOf(focused) ? focused->objectName() : QString();
    UIKit::hand_focus_back(content, this);
    UIKit::clear_content(content);
    const auto refocus = qScopeGuard([content, focused_name] {
        if (focused_name.isEmpty())
            return;
        const QList<QWidget *> same = content->findChildren<QWidget *>(focused_name);
        if (same.size() == 1)
            same.first()->setFocus(Qt::OtherFocusReason);
    });
    const QStringList categories = store_->categories();
    const QString category = store_->selected_category();
    // A catalogue without categories lists every entry as stored; one that is no ticket has
    // nothing to open.
    const QJsonArray tickets = TicketsTabRules::tickets_of(store_->tickets(category));
    frame_.subtitle->setText(TicketsTabRules::subtitle(tickets.size(), store_->total_questions(category)));

    if (categories.size() > 1) {
        TicketsTabView::add_plain(
            content, TicketsTabView::categories_row(categories, category, this, [this](const QString &name) {
                store_->select_category(name);
                _draw();
            }));
    }
    if (tickets.isEmpty()) {
        TicketsTabView::add_card(content, TicketsTabView::empty_card());
        return;
    }

    const QString last_id = store_->last_ticket();
    const QJsonObject last = last_id.isEmpty() ? QJsonObject() : store_->ticket(last_id);
    if (!last.isEmpty()) {
        TicketsTabView::add_card(content,
                                 TicketsTabView::continue_card(last, store_->best(last_id), this,
                                                               [this, last_id] { open_ticket(last_id); }));
    }
    TicketsTabView::add_card(content,
                             TicketsTabView::speedrun_card(
                                 store_->speedrun_best(SpeedrunRules::MODE_INFINITE),
                                 store_->speedrun_best(SpeedrunRules::MODE_ALL), this,
                                 [this] { start_speedrun(SpeedrunRules::MODE_INFINITE); },
                                 [this] { start_speedrun(SpeedrunRules::MODE_ALL); }));
    TicketsTabView::add_card(
        content, TicketsTabView::progress_card(store_->progress_summary(), this, [this] { open_progress(); }));

    TicketsTabView::add_plain(content, TicketsTabView::heading());
    for (const QJsonValue &entry : tickets) {
        const QJsonObject ticket = entry.toObject();
        const QString id = UIKit::text_of(ticket.value(QStringLiteral("id")));
        TicketsTabView::add_card(content,
                                 TicketsTabView::ticket_card(ticket, store_->best(id), this,
                                                             [this](const QString &ticket_id, const QString &title) {
                                                                 open_ticket(ticket_id, title);
                                                             }));
    }
    TicketsTabView::add_plain(content, TicketsTabView::hint());
}

void TicketsTab::refresh()
{
    _draw();
    if (progress_.screen && progress_.screen->isVisibleTo(this))
        TicketsTabView::fill_progress(progress_, store_->progress_summary(),
                                      store_->mistake_questions(PROGRESS_MISTAKES_LIMIT));
}

void TicketsTab::reset_progress()
{
    store_->reset_progress();
    refresh();
    context_.toasts.show(ToastKind::Info, QStringLiteral("Прогресс сброшен"));
}

// --- overlays --------------------------------------------------------------------------------

TicketView *TicketsTab::_ensure_ticket_view()
{
    if (ticket_view_)
        return ticket_view_;
    if (!context_.make_ticket_view) {
        context_.toasts.show(ToastKind::Error, QStringLiteral("Модуль билетов недоступен"));
        return nullptr;
    }
    ticket_view_ = context_.make_ticket_view(this);
    if (ticket_view_)
        connect(ticket_view_, &TicketView::closed, this, &TicketsTab::refresh);
    else
        context_.toasts.show(ToastKind::Error, QStringLiteral("Модуль билетов недоступен"));
    return ticket_view_;
}

Speedrun *TicketsTab::_ensure_speedrun()
{
    if (speedrun_)
        return speedrun_;
    if (!context_.make_speedrun) {
        context_.toasts.show(ToastKind::Error, QStringLiteral("Модуль спидрана недоступен"));
        return nullptr;
    }
    speedrun_ = context_.make_speedrun(this);
    if (!speedrun_) {
        context_.toasts.show(ToastKind::Error, QStringLiteral("Модуль спидрана недоступен"));
        return nullptr;
    }
    connect(speedrun_, &Speedrun::closed, this, &TicketsTab::refresh);
    connect(speedrun_, &Speedrun::result_saved, this, [this] {
        if (context_.interstitial)
            context_.interstitial(AdsRules::REASON_TICKET_FINISHED);
    });
    return speedrun_;
}

void TicketsTab::open_ticket(const QString &ticket_id, const QString &ticket_title)
{
    if (TicketView *view = _ensure_ticket_view()) {
        // The shell may call this over an open progress screen (a search result).
        close_progress();
        view->open_ticket(ticket_id, ticket_title);
    }
}

void TicketsTab::start_speedrun(const QString &mode, const QString &ticket_id)
{
    if (Speedrun *run = _ensure_speedrun())
        run->start_mode(mode, ticket_id);
}

// --- progress screen -------------------------------------------------------------------------

void TicketsTab::open_progress()
{
    if (!progress_.screen) {
        progress_ = TicketsTabView::build_progress(this);
        connect(progress_.back, &QAbstractButton::clicked, this, &TicketsTab::close_progress);
        connect(progress_.repeat, &QAbstractButton::clicked, this, &TicketsTab::repeat_mistakes);
        connect(progress_.reset, &QAbstractButton::clicked, this, &TicketsTab::ask_reset_stats);
    }
    progress_.screen->show();
    progress_.screen->raise();
    // Keys go to the screen on top, so that back closes it and not the section.
    progress_.screen->setFocus(Qt::OtherFocusReason);
    TicketsTabView::fill_progress(progress_, store_->progress_summary(),
                                  store_->mistake_questions(PROGRESS_MISTAKES_LIMIT));
}

void TicketsTab::close_progress()
{
    if (!progress_.screen)
        return;
    // The keys come back to the section, not to a control of the list that would act on them.
    UIKit::hand_focus_back(progress_.screen, this);
    progress_.screen->hide();
}

void TicketsTab::repeat_mistakes()
{
    const QJsonArray cards = store_->mistake_questions(0);
    if (cards.isEmpty()) {
        context_.toasts.show(ToastKind::Info, QStringLiteral("Ошибочных вопросов пока нет"));
        return;
    }
    close_progress();
    if (TicketView *view = _ensure_ticket_view())
        view->open_questions(cards, QStringLiteral("Повторение ошибок (%1)").arg(cards.size()));
}

void TicketsTab::ask_reset_stats()
{
    if (reset_dialog_)
        return;
    auto *dialog = new KitDialog(this, QStringLiteral("Сбросить статистику?"),
                                 QStringLiteral("Процент правильных, топ ошибок и ошибочные вопросы будут очищены. "
                                                "Лучшие результаты билетов останутся."));
    dialog->setObjectName(QStringLiteral("TicketsResetStatsDialog"));
    const int confirm = 0;
    dialog->add_button(QStringLiteral("Сбросить"), true, QStringLiteral("TicketsResetStatsConfirm"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("TicketsResetStatsCancel"));
    connect(dialog, &KitDialog::chosen, this, [this](int index) {
        if (index != confirm)
            return;
        store_->reset_stats();
        refresh();
        context_.toasts.show(ToastKind::Info, QStringLiteral("Статистика сброшена"));
    });
    reset_dialog_ = dialog;
    dialog->open();
}

void TicketsTab::keyPressEvent(QKeyEvent *event)
{
    // Back on the progress screen returns to the list; on the list it is the shell's.
    if (progress_.screen && progress_.screen->isVisibleTo(this) && UIKit::is_back_key(event)) {
        event->accept();
        close_progress();
        return;
    }
    QWidget::keyPressEvent(event);
}
