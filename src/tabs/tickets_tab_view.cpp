/*
 * Builds the widgets of the list and of the progress screen and hands back plain pointers to the
 * parts a caller has to fill or connect. build_frame makes the header and the scrolled column; the
 * card builders turn records into cards, which add_card or add_plain puts at the end of that
 * column. build_progress makes the second screen with empty fields, and fill_progress writes the
 * figures into it and may run again for new ones. The pass mark and part of the wording come from
 * TicketsTabRules. The widgets belong to their Qt parents, not to the structs that point at them.
 */
#include "tabs/tickets_tab_view.h"

#include "tabs/home_tab_view.h"
#include "tabs/tickets_tab_rules.h"
#include "tickets/ticket_widgets.h"
#include "ui/flow_layout.h"
#include "ui/kit_theme.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

using TicketWidgets::bold;
using TicketWidgets::card_of;
using TicketWidgets::named;
using UIKit::wrap;

namespace TicketsTabView {

namespace {

// A row of widgets that keep their width, from the left, going on below where the next would
// not fit: a chip beside a title never holds a card wider than the phone.
QWidget *row_of(const QList<QWidget *> &widgets)
{
    // Made without a parent: the layout the caller puts the row into takes it over.
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, UIKit::px(8));
    for (QWidget *widget : widgets)
        flow->addWidget(widget);
    return row;
}

// The chart glyph where the device has a colour-emoji font (phones do); a desktop without one
// would show an empty box, so bars of the text font stand in for it there.
QString stats_glyph()
{
    // Worked out at the first call and kept for the life of the process, so the font list is not
    // searched again. QFontDatabase needs the application object, so that first call must come
    // after it exists. A family counts when its name contains "emoji" in either case.
    static const bool emoji = [] {
        const QStringList families = QFontDatabase::families();
        return std::any_of(families.begin(), families.end(), [](const QString &family) {
            return family.contains(QStringLiteral("emoji"), Qt::CaseInsensitive);
        });
    }();
    return emoji ? QStringLiteral("📊") : QStringLiteral("▂▄▆");
}

// The context is the receiver of the connection: once it is destroyed, a click no longer runs the
// action. The action is copied into the connection, so the caller's function object may be a
// temporary.
KitButton *action_button(const QString &text, bool primary, const QString &name, QObject *context,
                         const std::function<void()> &action)
{
    KitButton *button = named(UIKit::button(text, primary), name);
    QObject::connect(button, &QAbstractButton::clicked, context, [action] { action(); });
    return button;
}

// The progress screen lies over the list: Tab goes round its own controls, never to the list.
class ProgressScreen final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool focusNextPrevChild(bool next) override
    {
        // Qt's own focus order is used only when the kit finds no control to go to and returns
        // false.
        return UIKit::focus_next_within(this, next) || QWidget::focusNextPrevChild(next);
    }
};

QWidget *mistake_row(const QJsonObject &card)
{
    // One of the worst questions as a card: its number, ticket and mistake count on the top line,
    // the full question text below, then both counts. Absent numbers show as 0.
    QLabel *ticket = named(UIKit::muted(UIKit::text_of(card.value(QStringLiteral("ticketTitle")))),
                           QStringLiteral("TicketsMistakeTicket"));
    // With the width ignored, a long title asks for no room of its own; the label takes what the
    // two chips leave, through its stretch of 1.
    ticket->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Cut once, while the row is built, to 150 scaled pixels. The label does not cut the title
    // anew when the row changes its width later.
    ticket->setText(ticket->fontMetrics().elidedText(ticket->text(), Qt::ElideRight, UIKit::px(150)));
    QWidget *top = UIKit::hbox(8);
    UIKit::box_layout(top)->addWidget(
        UIKit::chip(QStringLiteral("Вопрос %1").arg(card.value(QStringLiteral("number")).toInt()), UIKit::ACCENT));
    UIKit::box_layout(top)->addWidget(ticket, 1);
    UIKit::box_layout(top)->addWidget(
        UIKit::chip(QStringLiteral("ошибок: %1").arg(card.value(QStringLiteral("wrong")).toInt()), UIKit::DANGER));
    return card_of({top, wrap(UIKit::label(UIKit::text_of(card.value(QStringLiteral("text"))))),
                    named(UIKit::muted(QStringLiteral("Верно: %1 · ошибок: %2")
                                           .arg(card.value(QStringLiteral("correctCount")).toInt())
                                           .arg(card.value(QStringLiteral("wrong")).toInt())),
                          QStringLiteral("TicketsMistakeCounts"))},
                   QStringLiteral("TicketsMistake"));
}

} // namespace

// The root must not have a layout yet, because the column is installed as its layout and Qt
// refuses a second one. The returned pointers stay valid as long as the root keeps these children.
Frame build_frame(QWidget *root)
{
    Frame frame;
    UIKit::apply_theme(root);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(UIKit::px(10));
    // The style's own edge, through the scale as every other size.
    column->setContentsMargins(UIKit::px(9), UIKit::px(9), UIKit::px(9), UIKit::px(9));

    auto *header = new QHBoxLayout;
    header->setSpacing(UIKit::px(8));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(UIKit::px(2));
    titles->addWidget(wrap(named(UIKit::title(QStringLiteral("Билеты ПДД")), QStringLiteral("TicketsTitle"))));
    // Starts empty; the counts are known only when the section reads its tickets.
    frame.subtitle = wrap(named(UIKit::muted(QString()), QStringLiteral("TicketsSubtitle")));
    titles->addWidget(frame.subtitle);
    // The stretch gives the titles all spare width, which pushes the two icon buttons to the right
    // edge.
    header->addLayout(titles, 1);
    frame.stats =
        named(UIKit::icon_button(stats_glyph(), QStringLiteral("Прогресс")), QStringLiteral("TicketsProgressButton"));
    // Aligned to the top so that the button stays beside the title when the subtitle wraps to more
    // lines.
    header->addWidget(frame.stats, 0, Qt::AlignTop);
    frame.reset = named(UIKit::icon_button(QStringLiteral("↺"), QStringLiteral("Сбросить прогресс")),
                        QStringLiteral("TicketsResetButton"));
    header->addWidget(frame.reset, 0, Qt::AlignTop);
    column->addLayout(header);

    // The cards go into this box, so it has to keep a box layout: add_card and add_plain append
    // through it.
    frame.content = named(UIKit::vbox(12), QStringLiteral("TicketsContent"));
    frame.scroll = TicketWidgets::top_scroll(frame.content, QStringLiteral("TicketsScroll"));
    // The list takes the height left by the header and scrolls on its own, while the header stays
    // in place.
    column->addWidget(frame.scroll, 1);
    return frame;
}

void add_card(QWidget *content, QWidget *card)
{
    // The card goes into the layout first, so that it already has its parent when the animation
    // starts.
    UIKit::box_layout(content)->addWidget(card);
    UIKit::animate_in(card);
}

void add_plain(QWidget *content, QWidget *widget)
{
    // Appends in the same way as add_card but without the animation, for widgets that should
    // simply be there.
    UIKit::box_layout(content)->addWidget(widget);
}

QWidget *categories_row(const QStringList &categories, const QString &selected, QObject *context,
                        const std::function<void(const QString &)> &choose)
{
    // One button for each category, in the order given. With "AB" and "CD" and "CD" selected, the
    // second is primary; a selected name that is not in the list leaves none primary.
    QList<QWidget *> buttons;
    for (const QString &name : categories) {
        // The name is captured by value, as the loop variable is gone by the time of a click.
        buttons.append(action_button(name, name == selected, QStringLiteral("TicketsCategory_%1").arg(name), context,
                                     [choose, name] { choose(name); }));
    }
    // The caption is the last item of the row, so it follows the buttons when they flow onto a new
    // line.
    buttons.append(UIKit::muted(QStringLiteral("категория")));
    return named(row_of(buttons), QStringLiteral("TicketsCategories"));
}

QWidget *empty_card()
{
    return card_of({wrap(named(UIKit::label(TicketsTabRules::EMPTY_TEXT), QStringLiteral("TicketsEmptyText")))},
                   QStringLiteral("TicketsEmpty"));
}

// Shows the "last" figure of the record, the latest result, where ticket_card shows the "best"
// one.
QWidget *continue_card(const QJsonObject &ticket, const QJsonObject &best, QObject *context,
                       const std::function<void()> &open)
{
    KitButton *go_on =
        action_button(QStringLiteral("Продолжить"), true, QStringLiteral("TicketsContinueOpen"), context, open);
    return card_of({named(UIKit::muted(QStringLiteral("Продолжить")), QStringLiteral("TicketsContinueCaption")),
                    bold(TicketsTabRules::ticket_title(ticket), QStringLiteral("TicketsContinueTitle")),
                    named(UIKit::muted(TicketsTabRules::last_result(best)), QStringLiteral("TicketsContinueScore")),
                    go_on},
                   QStringLiteral("TicketsContinue"));
}

QWidget *speedrun_card(const QJsonObject &infinite, const QJsonObject &all, QObject *context,
                       const std::function<void()> &run_infinite, const std::function<void()> &run_all)
{
    // Both buttons are there whether or not a run has been made: empty records give a note with
    // zeros.
    return card_of({row_of({bold(QStringLiteral("Спидран"), QStringLiteral("TicketsSpeedrunTitle")),
                            UIKit::info_chip(QStringLiteral("без ограничений"))}),
                    wrap(named(UIKit::muted(TicketsTabRules::speedrun_note(infinite, all), UIKit::BODY_FONT_SIZE),
                                  QStringLiteral("TicketsSpeedrunNote"))),
                    action_button(QStringLiteral("Бесконечный"), true, QStringLiteral("TicketsSpeedrunInfinite"),
                                  context, run_infinite),
                    action_button(QStringLiteral("Все билеты подряд"), false, QStringLiteral("TicketsSpeedrunAll"),
                                  context, run_all)},
                   QStringLiteral("TicketsSpeedrun"));
}

QWidget *progress_card(const QJsonObject &summary, QObject *context, const std::function<void()> &open)
{
    // Shows the short form of the summary; the same record fills the whole screen in
    // fill_progress.
    return card_of(
        {bold(QStringLiteral("Прогресс и ошибки"), QStringLiteral("TicketsProgressTitle")),
         wrap(named(UIKit::muted(TicketsTabRules::progress_line(summary), UIKit::BODY_FONT_SIZE),
                       QStringLiteral("TicketsProgressLine"))),
         action_button(QStringLiteral("Прогресс"), true, QStringLiteral("TicketsProgressOpen"), context, open)},
        QStringLiteral("TicketsProgressCard"));
}

QWidget *heading()
{
    return named(UIKit::title(QStringLiteral("Билеты")), QStringLiteral("TicketsHeading"));
}

QWidget *ticket_card(const QJsonObject &ticket, const QJsonObject &best, QObject *context,
                     const std::function<void(const QString &id, const QString &title)> &open)
{
    // The id and the title are taken out first because the button's action needs them after the
    // record is gone. The title already has its default, so an untitled ticket opens under the
    // same name as its card shows.
    const QString id = UIKit::text_of(ticket.value(QStringLiteral("id")));
    const QString title = TicketsTabRules::ticket_title(ticket);
    QList<QWidget *> parts{
        row_of(
            {bold(title, QStringLiteral("TicketCardTitle")),
             named(UIKit::info_chip(TicketsTabRules::ticket_category(ticket)), QStringLiteral("TicketCardCategory"))}),
        named(
            UIKit::muted(QStringLiteral("%1 вопросов").arg(ticket.value(QStringLiteral("questions")).toArray().size())),
            QStringLiteral("TicketCardCount"))};
    // The bar and the result chips appear from the first attempt on. The test is on attempts and
    // not on the score, so a ticket tried once with 0 % still shows its result.
    const int attempts = best.value(QStringLiteral("attempts")).toInt();
    if (attempts > 0) {
        const int score = best.value(QStringLiteral("best")).toInt();
        // The bar takes a fraction: a score of 85 gives 0.85. Dividing by the integer 100 would
        // give 0 for every score below 100.
        parts.append(named(UIKit::progress(score / 100.0), QStringLiteral("TicketCardBar")));
        parts.append(row_of(
            {named(UIKit::chip(QStringLiteral("Лучший %1 %").arg(score),
                               TicketsTabRules::passed(score) ? UIKit::SUCCESS : UIKit::WARNING),
                   QStringLiteral("TicketCardBest")),
             named(UIKit::muted(QStringLiteral("попыток: %1").arg(attempts)), QStringLiteral("TicketCardAttempts"))}));
    }
    // Id and title are copied into the action, so it does not depend on the local variables of
    // this builder.
    parts.append(action_button(QStringLiteral("Открыть"), true, QStringLiteral("TicketOpen"), context,
                               [open, id, title] { open(id, title); }));
    KitPanel *card = card_of(parts, QStringLiteral("TicketCard"));
    // The ticket cards share one object name; this property tells them apart.
    card->setProperty("ticket_id", id);
    return card;
}

QWidget *hint()
{
    return wrap(named(UIKit::muted(TicketsTabRules::HINT_TEXT), QStringLiteral("TicketsHint")));
}

// --- progress screen -------------------------------------------------------------------------

Progress build_progress(QWidget *owner)
{
    // The result holds plain pointers into a tree owned by the screen, and the screen is owned by
    // its parent. They must not be used once that parent is gone.
    Progress progress;
    // Not shown here: a child made under a parent that is already visible stays hidden until it is
    // shown explicitly.
    progress.screen = new ProgressScreen(owner);
    QWidget *screen = progress.screen;
    screen->setObjectName(QStringLiteral("TicketsProgress"));
    // Lets the screen itself take the keyboard focus, by click as well as by Tab, so that it can
    // receive keys when none of its buttons has the focus.
    screen->setFocusPolicy(Qt::StrongFocus);
    UIKit::apply_theme(screen);
    auto *background = UIKit::gradient_bg();
    // Given its parent before the controls are made and kept out of the layout. Qt stacks later
    // children above earlier ones, so the controls are drawn over the background.
    background->setParent(screen);
    new ParentFill(screen);
    auto *root = new QVBoxLayout(screen);
    root->setSpacing(UIKit::px(10));
    // The style's own edge, through the scale as every other size.
    root->setContentsMargins(UIKit::px(9), UIKit::px(9), UIKit::px(9), UIKit::px(9));

    auto *header = new QHBoxLayout;
    header->setSpacing(UIKit::px(10));
    progress.back = named(UIKit::icon_button(QStringLiteral("‹"), QStringLiteral("К билетам")),
                          QStringLiteral("TicketsProgressBack"));
    header->addWidget(progress.back, 0, Qt::AlignTop);
    header->addWidget(named(UIKit::title(QStringLiteral("Прогресс")), QStringLiteral("TicketsProgressHeader")), 1);
    root->addLayout(header);

    // The percentage, note, bar and chips stay blank or at zero until fill_progress runs.
    progress.percent = named(UIKit::title(QString()), QStringLiteral("TicketsProgressPercent"));
    progress.percent->setFont(UIKit::bold_font(40));
    progress.note =
        wrap(named(UIKit::muted(QString(), UIKit::BODY_FONT_SIZE), QStringLiteral("TicketsProgressNote")));
    progress.bar = named(UIKit::progress(0.0), QStringLiteral("TicketsProgressBar"));
    // A bare widget whose layout is the flow layout set just below; fill_progress adds the chips
    // through layout(), so that layout must stay in place.
    progress.chips = named(new QWidget, QStringLiteral("TicketsProgressChips"));
    // The chips wrap to a new line where the next would not fit, at every UI scale.
    new FlowLayout(progress.chips, UIKit::px(6));
    root->addWidget(card_of({progress.percent, progress.note, progress.bar, progress.chips},
                            QStringLiteral("TicketsProgressSummary")));

    // The number in the heading comes from the shared limit, 10 giving "Топ-10 ошибок".
    // fill_progress does not shorten its list, so the caller has to keep to the same limit.
    root->addWidget(named(UIKit::title(QStringLiteral("Топ-%1 ошибок").arg(TicketsTabRules::PROGRESS_MISTAKES_LIMIT)),
                          QStringLiteral("TicketsMistakesHeading")));
    progress.mistakes = named(UIKit::vbox(8), QStringLiteral("TicketsMistakes"));
    // Only the mistakes scroll; the summary stays above them and the two buttons below, however
    // long the list is.
    root->addWidget(TicketWidgets::top_scroll(progress.mistakes, QStringLiteral("TicketsMistakesScroll")), 1);

    progress.repeat = named(UIKit::button(QStringLiteral("Повторить ошибки"), true), QStringLiteral("TicketsRepeat"));
    root->addWidget(progress.repeat);
    progress.reset = named(UIKit::button(QStringLiteral("Сбросить статистику")), QStringLiteral("TicketsResetStats"));
    // One colour for the normal, hovered, pressed and focused text, so the warning colour stays
    // through all four states. The other fields of the look keep their defaults.
    progress.reset->set_look_recipe([] {
        ControlLook look;
        look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::DANGER;
        return look;
    });
    root->addWidget(progress.reset);
    return progress;
}

// Can be called again on the same screen. Single labels and the bar are updated in place, while
// the chips and mistake rows are removed and built anew. It needs the pointers of a finished
// build_progress.
void fill_progress(const Progress &progress, const QJsonObject &summary, const QJsonArray &worst)
{
    const int percent = summary.value(QStringLiteral("percent")).toInt();
    const int answered = summary.value(QStringLiteral("answered")).toInt();
    const int correct = summary.value(QStringLiteral("correct")).toInt();
    const int wrong = summary.value(QStringLiteral("wrong")).toInt();
    const int mistakes = summary.value(QStringLiteral("mistakes")).toInt();
    progress.percent->setText(QStringLiteral("%1 %").arg(percent));
    // The colour turns to success at the same mark as the chip on a ticket card.
    UIKit::set_text_color(progress.percent, TicketsTabRules::passed(percent) ? UIKit::SUCCESS : UIKit::info());
    progress.note->setText(TicketsTabRules::progress_note(summary));
    // As a fraction again: 72 % sets the bar to 0.72.
    progress.bar->set_value(percent / 100.0);

    // Without this a second call would add its chips after those of the first.
    UIKit::clear_content(progress.chips);
    // "wrong" and "mistakes" are separate figures of the summary: the first is shown as mistakes,
    // the second as questions with mistakes. Only the second one drives the repeat button below.
    const QList<QWidget *> chips{
        named(UIKit::chip(QStringLiteral("Верно: %1").arg(correct), UIKit::SUCCESS),
              QStringLiteral("TicketsChipCorrect")),
        named(UIKit::chip(QStringLiteral("Ошибок: %1").arg(wrong), UIKit::DANGER), QStringLiteral("TicketsChipWrong")),
        named(UIKit::info_chip(QStringLiteral("Ответов: %1").arg(answered)), QStringLiteral("TicketsChipAnswered")),
        named(UIKit::chip(QStringLiteral("Ошибочных вопросов: %1").arg(mistakes), UIKit::WARNING),
              QStringLiteral("TicketsChipMistakes"))};
    for (QWidget *chip : chips)
        progress.chips->layout()->addWidget(chip);

    UIKit::clear_content(progress.mistakes);
    // Rows keep the order of the array; nothing is sorted here.
    for (const QJsonValue &card : worst)
        UIKit::box_layout(progress.mistakes)->addWidget(mistake_row(card.toObject()));
    // Decided by the list passed in, not by the summary, so the place under the heading is never
    // left blank.
    if (worst.isEmpty()) {
        UIKit::box_layout(progress.mistakes)
            ->addWidget(named(UIKit::empty_state(QStringLiteral("✓"), QStringLiteral("Ошибок нет"),
                                                 QStringLiteral("Проходите билеты — вопросы с ошибками появятся здесь"),
                                                 UIKit::SUCCESS),
                              QStringLiteral("TicketsNoMistakes")));
    }
    // The count is that of the summary and may exceed the rows shown: 12 mistakes with 10 rows
    // still read "(12)".
    progress.repeat->setText(TicketsTabRules::repeat_text(mistakes));
    // Off at the same point where repeat_text drops the count, so a button without a number cannot
    // be pressed.
    progress.repeat->setEnabled(mistakes > 0);
}

} // namespace TicketsTabView
