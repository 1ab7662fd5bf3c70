/*
 * Shows the tickets section: a scrolled list of cards, with a progress screen, a ticket view and a
 * speedrun that open from it. What is drawn comes from store_; _draw() rebuilds the whole list
 * from it and _fill_progress() does the same for the progress screen. These three screens are made
 * at first use and kept, and the closed signals of the ticket view and the speedrun lead to
 * refresh(), so the figures are read anew on return. A context with empty overlay factories still
 * gives a list, but opening a ticket or a speedrun then ends in an error toast.
 */
#include "tabs/tickets_tab.h"

#include "ads/ads_rules.h"
#include "ads/ads_service.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/toast_sink.h"
#include "tickets/speedrun.h"
#include "tickets/ticket_keys.h"
#include "tickets/ticket_view.h"
#include "tickets/ticket_widgets.h"
#include "ui/flow_layout.h"
#include "ui/kit_dialog.h"
#include "ui/kit_theme.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScopeGuard>

#include <algorithm>

using TicketWidgets::bold;
using TicketWidgets::card_of;
using TicketWidgets::named;

namespace {

using TicketKeys::kId;
using TicketKeys::kTitle;
using TicketResultKeys::kAttempts;
using TicketResultKeys::kBest;
using TicketResultKeys::kStreak;

// The one place that decides a missing title, so the continue card, the ticket card and the view
// opened from that card show the same words.
QString title_of(const QJsonObject &ticket)
{
    const QString title = UIKit::text_of(ticket.value(kTitle));
    return title.isEmpty() ? TicketView::DEFAULT_TITLE : title;
}

// A row of widgets that keep their width, pushed to the left.
QWidget *row_of(const QList<QWidget *> &widgets)
{
    QWidget *row = UIKit::hbox(8);
    for (QWidget *widget : widgets)
        UIKit::box_layout(row)->addWidget(widget);
    UIKit::box_layout(row)->addStretch(1);
    return row;
}

// The chart glyph where the device has a colour-emoji font (phones do); a desktop without one
// would show an empty box, so bars of the text font stand in for it there.
QString stats_glyph()
{
    // The font list is searched once per run and the answer kept. The match ignores case and takes
    // part of a name, so "Noto Color Emoji" counts.
    static const bool emoji = [] {
        const QStringList families = QFontDatabase::families();
        return std::any_of(families.begin(), families.end(), [](const QString &family) {
            return family.contains(QStringLiteral("emoji"), Qt::CaseInsensitive);
        });
    }();
    return emoji ? QStringLiteral("📊") : QStringLiteral("▂▄▆");
}

// The progress screen lies over the list: Tab goes round its own controls, never to the list.
class ProgressScreen final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool focusNextPrevChild(bool next) override
    {
        // The base class is asked when the kit's search within the screen reports that it moved
        // nothing.
        return UIKit::focus_next_within(this, next) || QWidget::focusNextPrevChild(next);
    }
};

} // namespace

TicketsTab::TicketsTab(TicketsTabContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("TicketsTab"));
    // Reads context_, not the parameter, which has been moved from by now. The store has to exist
    // before _draw(), which uses it unchecked; without a factory a default TicketStore serves.
    store_ = context_.make_store ? context_.make_store() : std::make_unique<TicketStore>();
    _build();
    _draw();
}

TicketsTab::~TicketsTab() = default;

// Fills in the factories for the ticket view and the speedrun. The clock is captured by address
// and must outlive both; make_store is copied into each lambda, so it still works after the
// context has been moved into the tab. Each overlay gets a store of its own from it, or null when
// there is no factory.
void TicketsTab::add_overlay_factories(TicketsTabContext &context)
{
    Clock *clock = &context.clock;
    auto make_store = context.make_store;
    context.make_ticket_view = [clock, make_store](QWidget *owner) {
        return new TicketView({*clock, make_store ? make_store() : nullptr}, owner);
    };
    context.make_speedrun = [clock, make_store](QWidget *owner) {
        return new Speedrun({*clock, make_store ? make_store() : nullptr}, owner);
    };
}

void TicketsTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Config::scene_for_tab(QStringLiteral("tickets")), [](ScreenContext &screen) -> QWidget * {
        // The lambdas below run long after this call has returned, so they hold a pointer to the
        // services and not the screen context. The services must outlive the tab.
        AppServices *services = &screen.services;
        TicketsTabContext context{services->clock(),
                                  screen.toasts,
                                  [services](const QString &reason) { services->ads().pace(reason); },
                                  [services] { return std::make_unique<TicketStore>(services->ticket_progress()); },
                                  {},
                                  {}};
        // Fills the two members left empty above. It has to come before the move, and after
        // make_store is set, because the factories copy that.
        add_overlay_factories(context);
        return new TicketsTab(std::move(context));
    });
}

// --- frame and list --------------------------------------------------------------------------

void TicketsTab::_build()
{
    // Runs once, from the constructor, and must come before _draw(), which uses subtitle_ and
    // content_ without checking them.
    UIKit::apply_theme(this);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(UIKit::px(10));
    // The style's own edge, through the scale as every other size.
    root->setContentsMargins(UIKit::px(9), UIKit::px(9), UIKit::px(9), UIKit::px(9));

    auto *header = new QHBoxLayout;
    header->setSpacing(UIKit::px(8));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(UIKit::px(2));
    titles->addWidget(UIKit::wrap(named(UIKit::title(QStringLiteral("Билеты ПДД")), QStringLiteral("TicketsTitle"))));
    // Empty for now: _draw() writes the counts here, as they change with the category.
    subtitle_ = UIKit::wrap(named(UIKit::muted(QString()), QStringLiteral("TicketsSubtitle")));
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    KitButton *stats =
        named(UIKit::icon_button(stats_glyph(), QStringLiteral("Прогресс")), QStringLiteral("TicketsProgressButton"));
    connect(stats, &QAbstractButton::clicked, this, &TicketsTab::open_progress);
    header->addWidget(stats, 0, Qt::AlignTop);
    KitButton *reset = named(UIKit::icon_button(QStringLiteral("↺"), QStringLiteral("Сбросить прогресс")),
                             QStringLiteral("TicketsResetButton"));
    connect(reset, &QAbstractButton::clicked, this, &TicketsTab::reset_progress);
    header->addWidget(reset, 0, Qt::AlignTop);
    root->addLayout(header);

    // This column is what _draw() clears. The header lies outside it, so its buttons and their
    // connections survive a redraw.
    content_ = named(UIKit::vbox(12), QStringLiteral("TicketsContent"));
    scroll_ = TicketWidgets::top_scroll(content_, QStringLiteral("TicketsScroll"));
    root->addWidget(scroll_, 1);
}

// Adds a card with the kit's entrance animation. The category row, the heading and the hint go
// straight into the layout instead and appear without it.
void TicketsTab::_add(QWidget *widget)
{
    UIKit::box_layout(content_)->addWidget(widget);
    UIKit::animate_in(widget);
}

// Rebuilds the whole list from the store; called by the constructor, by a category button and by
// refresh(). The order at the start matters: note the focused name, move the focus out, then
// clear.
void TicketsTab::_draw()
{
    // The list is drawn anew: a control of it that held the focus (a category chosen by key)
    // hands it to its successor of the same name, or else to the section.
    QWidget *focused = QApplication::focusWidget();
    // The name is kept and not the pointer, because the widget itself is cleared away below.
    const QString focused_name = focused && content_->isAncestorOf(focused) ? focused->objectName() : QString();
    UIKit::hand_focus_back(content_, this);
    UIKit::clear_content(content_);
    // A scope guard, so that the focus is restored on both ways out, the early return for an empty
    // list included.
    const auto refocus = qScopeGuard([this, focused_name] {
        if (focused_name.isEmpty())
            return;
        // Only a name that occurs once is a sure successor. A category button has its own, such as
        // "TicketsCategory_B"; "TicketOpen" is shared by the ticket cards, so with several tickets
        // the focus stays with the section.
        const QList<QWidget *> same = content_->findChildren<QWidget *>(focused_name);
        if (same.size() == 1)
            same.first()->setFocus(Qt::OtherFocusReason);
    });
    const QStringList categories = store_->categories();
    const QString category = store_->selected_category();
    // A catalogue without categories lists every entry as stored; one that is no ticket has
    // nothing to open.
    QJsonArray tickets;
    for (const QJsonValue &entry : store_->tickets(category)) {
        if (entry.isObject())
            tickets.append(entry);
    }
    // The ticket count is taken from the filtered array, so it agrees with the number of cards
    // drawn below.
    subtitle_->setText(QStringLiteral("%1 билетов · %2 вопросов · работают офлайн")
                           .arg(tickets.size())
                           .arg(store_->total_questions(category)));

    // With one category or none there is nothing to choose, and the row is left out.
    if (categories.size() > 1) {
        QList<QWidget *> buttons;
        for (const QString &name : categories) {
            KitButton *button =
                named(UIKit::button(name, name == category), QStringLiteral("TicketsCategory_%1").arg(name));
            // The name is captured by value: the loop's reference points into a local list that is
            // gone by the time of the click.
            connect(button, &QAbstractButton::clicked, this, [this, name] {
                store_->select_category(name);
                _draw();
            });
            buttons.append(button);
        }
        buttons.append(UIKit::muted(QStringLiteral("категория")));
        QWidget *row = named(row_of(buttons), QStringLiteral("TicketsCategories"));
        UIKit::box_layout(content_)->addWidget(row);
    }

    // An empty list ends here, without the continue, speedrun and progress cards; the header's
    // buttons remain.
    if (tickets.isEmpty()) {
        _add(card_of({UIKit::wrap(named(UIKit::label(EMPTY_TEXT), QStringLiteral("TicketsEmptyText")))},
                     QStringLiteral("TicketsEmpty")));
        return;
    }

    // The continue card needs both a stored id and a ticket behind it. An id for which the store
    // returns an empty object leaves the card out, so the button never leads to a ticket that is
    // not there.
    const QString last_id = store_->last_ticket();
    const QJsonObject last = last_id.isEmpty() ? QJsonObject() : store_->ticket(last_id);
    if (!last.isEmpty()) {
        KitButton *go_on =
            named(UIKit::button(QStringLiteral("Продолжить"), true), QStringLiteral("TicketsContinueOpen"));
        connect(go_on, &QAbstractButton::clicked, this, [this, last_id] { open_ticket(last_id); });
        _add(card_of({named(UIKit::muted(QStringLiteral("Продолжить")), QStringLiteral("TicketsContinueCaption")),
                      bold(title_of(last), QStringLiteral("TicketsContinueTitle")),
                      named(UIKit::muted(QStringLiteral("Последний результат: %1 %")
                                             .arg(store_->best(last_id).value(QStringLiteral("last")).toInt())),
                            QStringLiteral("TicketsContinueScore")),
                      go_on},
                     QStringLiteral("TicketsContinue")));
    }

    // A key absent from these objects reads as 0, so a mode without a saved result shows "лучший 0
    // %" and needs no case of its own.
    const QJsonObject infinite = store_->speedrun_best(SpeedrunRules::MODE_INFINITE);
    const QJsonObject all = store_->speedrun_best(SpeedrunRules::MODE_ALL);
    KitButton *run_infinite =
        named(UIKit::button(QStringLiteral("Бесконечный"), true), QStringLiteral("TicketsSpeedrunInfinite"));
    connect(run_infinite, &QAbstractButton::clicked, this, [this] { start_speedrun(SpeedrunRules::MODE_INFINITE); });
    KitButton *run_all =
        named(UIKit::button(QStringLiteral("Все билеты подряд")), QStringLiteral("TicketsSpeedrunAll"));
    connect(run_all, &QAbstractButton::clicked, this, [this] { start_speedrun(SpeedrunRules::MODE_ALL); });
    _add(card_of(
        {row_of({bold(QStringLiteral("Спидран"), QStringLiteral("TicketsSpeedrunTitle")),
                 UIKit::info_chip(QStringLiteral("без ограничений"))}),
         UIKit::wrap(named(UIKit::muted(QStringLiteral("Бесконечный: лучший %1 % · серия %2\nВсе подряд: лучший %3 %")
                                            .arg(infinite.value(kBest).toInt())
                                            .arg(infinite.value(kStreak).toInt())
                                            .arg(all.value(kBest).toInt()),
                                        UIKit::BODY_FONT_SIZE),
                           QStringLiteral("TicketsSpeedrunNote"))),
         run_infinite, run_all},
        QStringLiteral("TicketsSpeedrun")));

    // The same summary feeds the progress screen, which keeps the percentage and the mistake count
    // equal in both places.
    const QJsonObject summary = store_->progress_summary();
    KitButton *progress = named(UIKit::button(QStringLiteral("Прогресс"), true), QStringLiteral("TicketsProgressOpen"));
    connect(progress, &QAbstractButton::clicked, this, &TicketsTab::open_progress);
    _add(card_of({bold(QStringLiteral("Прогресс и ошибки"), QStringLiteral("TicketsProgressTitle")),
                  UIKit::wrap(named(UIKit::muted(QStringLiteral("Правильных: %1 % · вопросов с ошибками: %2")
                                                     .arg(summary.value(QStringLiteral("percent")).toInt())
                                                     .arg(summary.value(TicketResultKeys::kMistakes).toInt()),
                                                 UIKit::BODY_FONT_SIZE),
                                    QStringLiteral("TicketsProgressLine"))),
                  progress},
                 QStringLiteral("TicketsProgressCard")));

    QLabel *heading = named(UIKit::title(QStringLiteral("Билеты")), QStringLiteral("TicketsHeading"));
    UIKit::box_layout(content_)->addWidget(heading);
    for (const QJsonValue &entry : tickets)
        _add(_ticket_card(entry.toObject()));
    UIKit::box_layout(content_)->addWidget(UIKit::wrap(named(UIKit::muted(HINT_TEXT), QStringLiteral("TicketsHint"))));
}

// Builds one card from the ticket and the store's best result for its id. Every value that
// outlives the call is copied, as the caller passes a temporary object.
QWidget *TicketsTab::_ticket_card(const QJsonObject &ticket)
{
    const QString id = UIKit::text_of(ticket.value(kId));
    // May be empty; the chip then falls back to "AB".
    const QString category = UIKit::text_of(ticket.value(QStringLiteral("category")));
    KitButton *open = named(UIKit::button(QStringLiteral("Открыть"), true), QStringLiteral("TicketOpen"));
    // Captures the id and the title, not the ticket: that reference is dead once the card has been
    // built.
    connect(open, &QAbstractButton::clicked, this, [this, id, title = title_of(ticket)] { open_ticket(id, title); });
    QList<QWidget *> parts{
        row_of({bold(title_of(ticket), QStringLiteral("TicketCardTitle")),
                named(UIKit::info_chip(category.isEmpty() ? QStringLiteral("AB") : category),
                      QStringLiteral("TicketCardCategory"))}),
        named(
            UIKit::muted(QStringLiteral("%1 вопросов").arg(ticket.value(QStringLiteral("questions")).toArray().size())),
            QStringLiteral("TicketCardCount"))};
    const QJsonObject best = store_->best(id);
    const int attempts = best.value(kAttempts).toInt();
    // A ticket never attempted gets neither bar nor score, so that it does not look like one
    // finished with 0 %.
    if (attempts > 0) {
        const int score = best.value(kBest).toInt();
        // The score is a percentage and the bar takes a fraction: 85 becomes 0.85. A score equal
        // to PASS_MARK already gets the success colour.
        parts.append(named(UIKit::progress(score / 100.0), QStringLiteral("TicketCardBar")));
        parts.append(row_of(
            {named(UIKit::chip(QStringLiteral("Лучший %1 %").arg(score),
                               score >= PASS_MARK ? UIKit::SUCCESS : UIKit::WARNING),
                   QStringLiteral("TicketCardBest")),
             named(UIKit::muted(QStringLiteral("попыток: %1").arg(attempts)), QStringLiteral("TicketCardAttempts"))}));
    }
    parts.append(open);
    KitPanel *card = card_of(parts, QStringLiteral("TicketCard"));
    // The cards share one object name, so the id is stored as a property to tell them apart.
    card->setProperty("ticket_id", id);
    return card;
}

// Redraws the list, and the progress screen just when it is open: a hidden one is refilled by
// open_progress() anyway. The visibility is asked relative to this tab, so the answer holds even
// while the tab itself is hidden.
void TicketsTab::refresh()
{
    _draw();
    if (progress_ && progress_->isVisibleTo(this))
        _fill_progress();
}

// Acts at once, without the question that ask_reset_stats() puts first. The store is reset before
// the redraw, which would otherwise show the old figures.
void TicketsTab::reset_progress()
{
    store_->reset_progress();
    refresh();
    context_.toasts.show(ToastKind::Info, QStringLiteral("Прогресс сброшен"));
}

// --- overlays --------------------------------------------------------------------------------

TicketView *TicketsTab::_ensure_ticket_view()
{
    // Made on first need and reused. A failed attempt leaves the pointer null, so the next call
    // tries again; callers must check the result, but need not report it, as the toast is shown
    // here.
    if (ticket_view_)
        return ticket_view_;
    if (!context_.make_ticket_view) {
        context_.toasts.show(ToastKind::Error, QStringLiteral("Модуль билетов недоступен"));
        return nullptr;
    }
    ticket_view_ = context_.make_ticket_view(this);
    // Connected once, at creation. Doing this at each opening would add a further refresh() for
    // every ticket opened.
    if (ticket_view_)
        connect(ticket_view_, &TicketView::closed, this, &TicketsTab::refresh);
    else
        context_.toasts.show(ToastKind::Error, QStringLiteral("Модуль билетов недоступен"));
    return ticket_view_;
}

// Follows the same pattern as _ensure_ticket_view(): create once, connect once, and answer a
// missing or failing factory with a toast and null.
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
    // The hook is called when a result is saved, not when the overlay closes. It is optional,
    // hence the check; an empty std::function would throw when called.
    connect(speedrun_, &Speedrun::result_saved, this, [this] {
        if (context_.interstitial)
            context_.interstitial(AdsRules::REASON_TICKET_FINISHED);
    });
    return speedrun_;
}

void TicketsTab::open_ticket(const QString &ticket_id, const QString &ticket_title)
{
    // The progress screen is closed after the view is known to exist: if it cannot be made, the
    // user stays where they were and sees the toast.
    if (TicketView *view = _ensure_ticket_view()) {
        // The shell may call this over an open progress screen (a search result).
        close_progress();
        view->open_ticket(ticket_id, ticket_title);
    }
}

void TicketsTab::start_speedrun(const QString &mode, const QString &ticket_id)
{
    // A null result needs no answer here, since _ensure_speedrun() has already shown the toast.
    if (Speedrun *run = _ensure_speedrun())
        run->start_mode(mode, ticket_id);
}

// --- progress screen -------------------------------------------------------------------------

void TicketsTab::_build_progress()
{
    // A child of the tab but not part of its layout, so it can lie over the list instead of taking
    // room beside it.
    progress_ = new ProgressScreen(this);
    progress_->setObjectName(QStringLiteral("TicketsProgress"));
    progress_->setFocusPolicy(Qt::StrongFocus);
    UIKit::apply_theme(progress_);
    auto *background = UIKit::gradient_bg();
    // Taken in before the other children: Qt stacks later siblings on top, so a background added
    // last would cover the controls.
    background->setParent(progress_);
    new ParentFill(progress_);
    auto *root = new QVBoxLayout(progress_);
    root->setSpacing(UIKit::px(10));
    // The style's own edge, through the scale as every other size.
    root->setContentsMargins(UIKit::px(9), UIKit::px(9), UIKit::px(9), UIKit::px(9));

    auto *header = new QHBoxLayout;
    header->setSpacing(UIKit::px(10));
    KitButton *back = named(UIKit::icon_button(QStringLiteral("‹"), QStringLiteral("К билетам")),
                            QStringLiteral("TicketsProgressBack"));
    connect(back, &QAbstractButton::clicked, this, &TicketsTab::close_progress);
    header->addWidget(back, 0, Qt::AlignTop);
    header->addWidget(named(UIKit::title(QStringLiteral("Прогресс")), QStringLiteral("TicketsProgressHeader")), 1);
    root->addLayout(header);

    // The labels, the bar, the chips and the mistake list start empty; _fill_progress() gives them
    // their contents at each opening.
    progress_percent_ = named(UIKit::title(QString()), QStringLiteral("TicketsProgressPercent"));
    progress_percent_->setFont(UIKit::bold_font(40));
    progress_note_ =
        UIKit::wrap(named(UIKit::muted(QString(), UIKit::BODY_FONT_SIZE), QStringLiteral("TicketsProgressNote")));
    progress_bar_ = named(UIKit::progress(0.0), QStringLiteral("TicketsProgressBar"));
    progress_chips_ = named(new QWidget, QStringLiteral("TicketsProgressChips"));
    // The chips wrap to a new line where the next would not fit, at every UI scale.
    new FlowLayout(progress_chips_, UIKit::px(6));
    root->addWidget(card_of({progress_percent_, progress_note_, progress_bar_, progress_chips_},
                            QStringLiteral("TicketsProgressSummary")));

    // The heading uses the same constant as the query in _fill_progress(), so the number promised
    // and the number of rows asked for stay equal.
    QLabel *heading = named(UIKit::title(QStringLiteral("Топ-%1 ошибок").arg(PROGRESS_MISTAKES_LIMIT)),
                            QStringLiteral("TicketsMistakesHeading"));
    root->addWidget(heading);
    mistakes_ = named(UIKit::vbox(8), QStringLiteral("TicketsMistakes"));
    root->addWidget(TicketWidgets::top_scroll(mistakes_, QStringLiteral("TicketsMistakesScroll")), 1);

    repeat_ = named(UIKit::button(QStringLiteral("Повторить ошибки"), true), QStringLiteral("TicketsRepeat"));
    connect(repeat_, &QAbstractButton::clicked, this, &TicketsTab::repeat_mistakes);
    root->addWidget(repeat_);
    KitButton *reset = named(UIKit::button(QStringLiteral("Сбросить статистику")), QStringLiteral("TicketsResetStats"));
    // Sets just the four text colours; the rest of the look stays at its defaults.
    reset->set_look_recipe([] {
        ControlLook look;
        look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::DANGER;
        return look;
    });
    connect(reset, &QAbstractButton::clicked, this, &TicketsTab::ask_reset_stats);
    root->addWidget(reset);
}

// Builds the screen the first time and afterwards shows the same one again. It is refilled at
// every opening, because the figures may have changed while it was hidden.
void TicketsTab::open_progress()
{
    if (!progress_)
        _build_progress();
    progress_->show();
    // Siblings created since the screen was built, such as the ticket view, are stacked above it,
    // so showing it is not enough.
    progress_->raise();
    // Keys go to the screen on top, so that back closes it and not the section.
    progress_->setFocus(Qt::OtherFocusReason);
    _fill_progress();
}

void TicketsTab::close_progress()
{
    // Callers need not know whether the screen was ever opened: open_ticket() and
    // repeat_mistakes() call this without asking.
    if (!progress_)
        return;
    // The keys come back to the section, not to a control of the list that would act on them.
    UIKit::hand_focus_back(progress_, this);
    // Hidden, not destroyed, so the next opening can reuse it. The focus has to be moved before
    // this, as Qt would otherwise pass it on by its own tab order.
    progress_->hide();
}

// Needs _build_progress() to have run, as the widgets are used unchecked. Figures missing from the
// summary read as 0.
void TicketsTab::_fill_progress()
{
    const QJsonObject summary = store_->progress_summary();
    const int percent = summary.value(QStringLiteral("percent")).toInt();
    const int answered = summary.value(QStringLiteral("answered")).toInt();
    const int correct = summary.value(TicketResultKeys::kCorrect).toInt();
    const int wrong = summary.value(QStringLiteral("wrong")).toInt();
    const int mistakes = summary.value(TicketResultKeys::kMistakes).toInt();
    progress_percent_->setText(QStringLiteral("%1 %").arg(percent));
    UIKit::set_text_color(progress_percent_, percent >= PASS_MARK ? UIKit::SUCCESS : UIKit::info());
    // The arguments fill %1 to %4 in order: with 18 correct, 20 answered, 15 questions and a
    // catalog of 800 it reads "Правильно 18 из 20 ответов · вопросов каталога задето: 15 из 800".
    // With no answers yet an invitation replaces the zeros.
    progress_note_->setText(answered > 0
                                ? QStringLiteral("Правильно %1 из %2 ответов · вопросов каталога задето: %3 из %4")
                                      .arg(correct)
                                      .arg(answered)
                                      .arg(summary.value(QStringLiteral("questions")).toInt())
                                      .arg(summary.value(QStringLiteral("catalog")).toInt())
                                : QStringLiteral("Пока нет ответов — начните с любого билета"));
    progress_bar_->set_value(percent / 100.0);

    // The screen is reused, so the old chips must go first or each refill would add four more.
    UIKit::clear_content(progress_chips_);
    const QList<QWidget *> chips{
        named(UIKit::chip(QStringLiteral("Верно: %1").arg(correct), UIKit::SUCCESS),
              QStringLiteral("TicketsChipCorrect")),
        named(UIKit::chip(QStringLiteral("Ошибок: %1").arg(wrong), UIKit::DANGER), QStringLiteral("TicketsChipWrong")),
        named(UIKit::info_chip(QStringLiteral("Ответов: %1").arg(answered)), QStringLiteral("TicketsChipAnswered")),
        named(UIKit::chip(QStringLiteral("Ошибочных вопросов: %1").arg(mistakes), UIKit::WARNING),
              QStringLiteral("TicketsChipMistakes"))};
    // Goes through the widget's own layout, because the chips sit in a FlowLayout and not in one
    // of the kit's boxes.
    for (QWidget *chip : chips)
        progress_chips_->layout()->addWidget(chip);

    UIKit::clear_content(mistakes_);
    // The rows are limited, while the count on the repeat button comes from the summary: with 30
    // mistakes the button says 30, however few rows are listed.
    const QJsonArray worst = store_->mistake_questions(PROGRESS_MISTAKES_LIMIT);
    for (const QJsonValue &card : worst)
        UIKit::box_layout(mistakes_)->addWidget(_mistake_row(card.toObject()));
    if (worst.isEmpty()) {
        UIKit::box_layout(mistakes_)->addWidget(named(
            UIKit::empty_state(QStringLiteral("✓"), QStringLiteral("Ошибок нет"),
                               QStringLiteral("Проходите билеты — вопросы с ошибками появятся здесь"), UIKit::SUCCESS),
            QStringLiteral("TicketsNoMistakes")));
    }
    repeat_->setText(mistakes > 0 ? QStringLiteral("Повторить ошибки (%1)").arg(mistakes)
                                  : QStringLiteral("Повторить ошибки"));
    // Disabled at zero mistakes; repeat_mistakes() still checks for itself, against the cards the
    // store returns.
    repeat_->setEnabled(mistakes > 0);
}

QWidget *TicketsTab::_mistake_row(const QJsonObject &card)
{
    QLabel *ticket = named(UIKit::muted(UIKit::text_of(card.value(QStringLiteral("ticketTitle")))),
                           QStringLiteral("TicketsMistakeTicket"));
    // The label gives up its claim to width, so a long ticket title cannot push the two chips out
    // of the row. The text is shortened as well, to px(150) in the label's own font, and ends in
    // an ellipsis.
    ticket->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ticket->setText(ticket->fontMetrics().elidedText(ticket->text(), Qt::ElideRight, UIKit::px(150)));
    QWidget *top = UIKit::hbox(8);
    UIKit::box_layout(top)->addWidget(
        UIKit::chip(QStringLiteral("Вопрос %1").arg(card.value(TicketKeys::kNumber).toInt()), UIKit::ACCENT));
    UIKit::box_layout(top)->addWidget(ticket, 1);
    UIKit::box_layout(top)->addWidget(
        UIKit::chip(QStringLiteral("ошибок: %1").arg(card.value(QStringLiteral("wrong")).toInt()), UIKit::DANGER));
    return card_of({top, UIKit::wrapped(UIKit::text_of(card.value(QStringLiteral("text")))),
                    named(UIKit::muted(QStringLiteral("Верно: %1 · ошибок: %2")
                                           .arg(card.value(QStringLiteral("correctCount")).toInt())
                                           .arg(card.value(QStringLiteral("wrong")).toInt())),
                          QStringLiteral("TicketsMistakeCounts"))},
                   QStringLiteral("TicketsMistake"));
}

// Asks the store anew with 0 instead of the screen's limit, so the rows on display do not decide
// what is repeated. The number in the title is that of the cards really passed on.
void TicketsTab::repeat_mistakes()
{
    const QJsonArray cards = store_->mistake_questions(0);
    if (cards.isEmpty()) {
        context_.toasts.show(ToastKind::Info, QStringLiteral("Ошибочных вопросов пока нет"));
        return;
    }
    // Closed first, so that the questions do not open beneath the progress screen. Should the view
    // fail to be made, the user is back at the list with the toast.
    close_progress();
    if (TicketView *view = _ensure_ticket_view())
        view->open_questions(cards, QStringLiteral("Повторение ошибок (%1)").arg(cards.size()));
}

void TicketsTab::ask_reset_stats()
{
    // One question at a time: while reset_dialog_ is set, a further click is ignored.
    if (reset_dialog_)
        return;
    auto *dialog = new KitDialog(this, QStringLiteral("Сбросить статистику?"),
                                 QStringLiteral("Процент правильных, топ ошибок и ошибочные вопросы будут очищены. "
                                                "Лучшие результаты билетов останутся."));
    dialog->setObjectName(QStringLiteral("TicketsResetStatsDialog"));
    // The index of the button added first. The order of the two add_button calls must match it, or
    // "Отмена" would clear the statistics. As a constant it needs no capture in the lambda.
    const int confirm = 0;
    dialog->add_button(QStringLiteral("Сбросить"), true, QStringLiteral("TicketsResetStatsConfirm"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("TicketsResetStatsCancel"));
    connect(dialog, &KitDialog::chosen, this, [this](int index) {
        if (index != confirm)
            return;
        // The store comes first, then refresh() redraws both the list and the progress screen this
        // dialog was opened from.
        store_->reset_stats();
        refresh();
        context_.toasts.show(ToastKind::Info, QStringLiteral("Статистика сброшена"));
    });
    reset_dialog_ = dialog;
    // Opened last, when the buttons and the handler are in place; the answer arrives through the
    // chosen signal.
    dialog->open();
}

void TicketsTab::keyPressEvent(QKeyEvent *event)
{
    // Back on the progress screen returns to the list; on the list it is the shell's.
    if (progress_ && progress_->isVisibleTo(this) && UIKit::is_back_key(event)) {
        // Accepting ends the key's way here. Passed on, the same press would reach the shell and
        // leave the section too.
        event->accept();
        close_progress();
        return;
    }
    // QWidget ignores the key, which lets it travel on to the parent widgets.
    QWidget::keyPressEvent(event);
}
