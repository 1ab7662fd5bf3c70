/*
 * Runs a drill of ticket questions, one after another, and saves its result. _begin builds the
 * queue and resets the counters; then each question goes through _show_question, answer, a short
 * pause and _go_on, until the queue ends or finish() is called. Two values guard this loop: state_
 * tells whether a run is under way, and locked_ blocks a second answer to the same question. The
 * pause timer is the one delayed step, so every way out of a run stops it.
 */
#include "tickets/speedrun.h"

#include "platform/clock.h"
#include "tickets/ticket_keys.h"
#include "tickets/ticket_view_rules.h"
#include "tickets/ticket_widgets.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace Rules = SpeedrunRules;
using TicketWidgets::named;

Speedrun::Speedrun(Context context, QWidget *owner)
    : TicketOverlay(context.clock, std::move(context.store), owner, NAME), shuffle_(std::move(context.shuffle))
{
    pause_ = clock_.create_timer(this);
    // One timeout for each answer: a repeating timer would skip on through the questions.
    pause_->set_single_shot(true);
    connect(pause_, &ClockTimer::timeout, this, &Speedrun::_go_on);
    _build();
    // An owner gone ends the run: its pause must not go on to a next question.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { pause_->stop(); });
    join_owner();
}

Speedrun::~Speedrun() = default;

void Speedrun::_build()
{
    QVBoxLayout *root = build_frame(QStringLiteral("Speedrun"), TITLE);

    auto *score_row = new QHBoxLayout;
    score_row->setSpacing(UIKit::px(10));
    score_line_ =
        UIKit::wrap(named(UIKit::muted(IDLE_SCORE_LINE, UIKit::BODY_FONT_SIZE), QStringLiteral("SpeedrunScore")));
    score_row->addWidget(score_line_, 1);
    finish_ = named(UIKit::button(FINISH_TEXT), QStringLiteral("SpeedrunFinish"));
    // Reached by Tab only, as the keyboard's way to end a run; a click leaves the keys with the
    // screen, which takes the answers.
    finish_->setFocusPolicy(Qt::TabFocus);
    // Only a run under way can be ended.
    finish_->setEnabled(false);
    connect(finish_, &QAbstractButton::clicked, this, &Speedrun::finish);
    score_row->addWidget(finish_);
    root->addLayout(score_row);

    add_content(root, QStringLiteral("Speedrun"));
}

bool Speedrun::pause_pending() const
{
    // True from an accepted answer until the next question comes or the run ends.
    return pause_->is_active();
}

// --- runs ------------------------------------------------------------------------------------

void Speedrun::start_mode(const QString &mode, const QString &ticket_id)
{
    // The normalised mode is kept because it later picks the queue, the subtitle and the record to
    // save under.
    mode_ = Rules::normal_mode(mode);
    ticket_id_ = ticket_id;
    _begin();
}

void Speedrun::restart()
{
    // The queue is empty before the first run and after one that found no questions; there is
    // nothing to repeat then. Otherwise the last mode and ticket are used again.
    if (queue_.isEmpty())
        return;
    _begin();
}

void Speedrun::_begin()
{
    // A pause belongs to the run it followed.
    pause_->stop();
    // Built anew for every run, so a repeat also goes through the shuffle again.
    queue_ = Rules::build_queue(*store_, mode_, ticket_id_, shuffle_);
    // Opened before the queue is checked, as the card for missing questions is shown on this
    // overlay too.
    open_overlay();
    if (queue_.isEmpty()) {
        _show_missing();
        return;
    }
    missing_ = false;
    position_ = 0;
    answered_ = 0;
    right_ = 0;
    streak_ = 0;
    best_streak_ = 0;
    state_ = State::Playing;
    finish_->setEnabled(true);
    // Announces 0 seconds at once, before the first question is drawn.
    run_clock_->start();
    _show_question();
}

void Speedrun::_show_missing()
{
    // A run may still have been going when the new one was asked for, so its clock has to end
    // here.
    run_clock_->stop();
    // Outside Playing, answer(), _go_on() and finish() return at once, so nothing is counted or
    // saved for this card.
    state_ = State::Result;
    missing_ = true;
    locked_ = true;
    _disable_finish();
    show_missing_card(QStringLiteral("Speedrun"), MISSING_TEXT);
}

void Speedrun::_show_question()
{
    locked_ = false;
    const QJsonObject question = queue_.at(position_).toObject();
    // The result page changes the title, so a repeated run has to set it back.
    title_->setText(TITLE);
    subtitle_->setText(QStringLiteral("%1 · вопрос %2")
                           .arg(Rules::mode_name(mode_, UIKit::text_of(question.value(QStringLiteral("ticketTitle")))))
                           .arg(position_ + 1));
    _set_score_line();

    clear_content();
    const TicketWidgets::QuestionPage shown = TicketWidgets::question_page(
        question, question_image(question), UIKit::px(190),
        {QStringLiteral("SpeedrunQuestion"), QStringLiteral("SpeedrunText"), QStringLiteral("SpeedrunAnswer%1")});
    // No enlarged view here: the drill does not stop for a picture.
    if (shown.picture)
        shown.picture->setCursor(Qt::ArrowCursor);
    // Replaces the buttons of the previous question; answer() checks its index against this list.
    answer_buttons_ = shown.answers;
    for (int i = 0; i < answer_buttons_.size(); ++i) {
        answer_buttons_.at(i)->set_min_height(ANSWER_MIN_HEIGHT);
        // The index is captured by value and is the one compared with correct_index, so buttons
        // must stay in the order of the answers.
        connect(answer_buttons_.at(i), &QAbstractButton::clicked, this, [this, i] { answer(i); });
    }
    content_layout()->addWidget(shown.page);
    UIKit::animate_in(shown.page);
    // With -1 nothing counts as tapped and the correct answer is not revealed yet.
    _paint_answers(-1);
    scroll_to_top();
}

void Speedrun::_paint_answers(int tapped)
{
    // A tap is judged at once: there is no chosen answer waiting for a check.
    TicketWidgets::mark_answers(answer_buttons_, tapped,
                                TicketViewRules::correct_index(queue_.at(position_).toObject()), tapped >= 0);
}

void Speedrun::answer(int index)
{
    // Taps and keys both come through here. A key may name an answer this question does not have,
    // and a second tap may come during the pause; both are ignored.
    if (state_ != State::Playing || locked_ || index < 0 || index >= answer_buttons_.size())
        return;
    locked_ = true;
    const bool right = index == TicketViewRules::correct_index(queue_.at(position_).toObject());
    // Right, right, wrong, right leaves 4 answered, 3 right, a streak of 1 and a best streak of 2.
    ++answered_;
    if (right) {
        ++right_;
        ++streak_;
        best_streak_ = std::max(best_streak_, streak_);
    } else {
        streak_ = 0;
    }
    _paint_answers(index);
    _set_score_line();
    // The last question gets its pause too, so its marking can be seen before the result.
    pause_->start(FEEDBACK_DELAY_MS);
}

void Speedrun::_go_on()
{
    if (state_ != State::Playing)
        return;
    ++position_;
    // In a queue of 20, position 19 is the last question; moving to 20 ends the run.
    if (position_ >= queue_.size()) {
        finish();
        return;
    }
    _show_question();
}

void Speedrun::finish()
{
    // Reached from the button and from the end of the queue; this check lets a run be saved once.
    if (state_ != State::Playing)
        return;
    // Set before anything is saved or signalled, so a call back into this object finds the run
    // already over.
    state_ = State::Result;
    locked_ = true;
    _disable_finish();
    // The button also works during the pause. The answer just given is already counted, and no
    // next question may follow.
    pause_->stop();
    run_clock_->stop();
    const int score = TicketStore::score(right_, answered_);
    const QJsonObject record = store_->save_speedrun(mode_, right_, answered_, best_streak_);
    // A receiver of the signal may delete this screen or start a new run. The pointer catches the
    // first and the state check the second, so an old result is not drawn over a new question.
    const QPointer<Speedrun> alive = this;
    emit result_saved(score, right_, answered_);
    if (!alive || state_ != State::Result)
        return;
    _show_result(record, score);
}

void Speedrun::_show_result(const QJsonObject &record, int score)
{
    title_->setText(QStringLiteral("Спидран завершён"));
    subtitle_->setText(QStringLiteral("Итог"));
    clear_content();

    // The score and the chips describe this run; the line below them shows the record that the
    // store returned.
    QLabel *score_label = named(UIKit::title(QStringLiteral("%1 %").arg(score)), QStringLiteral("SpeedrunResultScore"));
    score_label->setFont(UIKit::bold_font(40));
    auto *chips = UIKit::hbox();
    KitPanel *tally = UIKit::chip(QStringLiteral("%1 из %2").arg(right_).arg(answered_), UIKit::ACCENT);
    tally->setObjectName(QStringLiteral("SpeedrunTallyChip"));
    KitPanel *streak = UIKit::chip(QStringLiteral("Серия %1").arg(best_streak_), UIKit::WARNING);
    streak->setObjectName(QStringLiteral("SpeedrunStreakChip"));
    UIKit::box_layout(chips)->addWidget(tally);
    UIKit::box_layout(chips)->addWidget(streak);
    UIKit::box_layout(chips)->addStretch(1);
    QLabel *best = UIKit::wrap(named(UIKit::muted(QStringLiteral("Лучший результат: %1 % · лучшая серия %2")
                                                      .arg(record.value(TicketResultKeys::kBest).toInt())
                                                      .arg(record.value(TicketResultKeys::kStreak).toInt())),
                                     QStringLiteral("SpeedrunRecord")));
    QWidget *card = TicketWidgets::card_of({score_label, chips, best}, QStringLiteral("SpeedrunResult"));
    content_layout()->addWidget(card);
    UIKit::animate_in(card);

    KitButton *again = named(UIKit::button(QStringLiteral("Ещё раз"), true), QStringLiteral("SpeedrunAgain"));
    connect(again, &QAbstractButton::clicked, this, &Speedrun::restart);
    KitButton *leave = named(UIKit::button(BACK_HINT), QStringLiteral("SpeedrunResultBack"));
    connect(leave, &QAbstractButton::clicked, this, &Speedrun::go_back);
    content_layout()->addWidget(again);
    content_layout()->addWidget(leave);
    scroll_to_top();
}

void Speedrun::go_back()
{
    // A run left this way is not saved, and its pause must not finish it later.
    pause_->stop();
    // The state stays Playing, so the lock is what stops a late tap from being counted.
    if (state_ == State::Playing)
        locked_ = true;
    close_overlay();
}

void Speedrun::_disable_finish()
{
    // Qt would pass the focus of a disabled button on to the next control, the back arrow.
    UIKit::hand_focus_back(finish_, this);
    finish_->setEnabled(false);
}

void Speedrun::_set_score_line()
{
    score_line_->setText(Rules::score_line(right_, answered_, streak_));
}

// --- keys ------------------------------------------------------------------------------------

void Speedrun::keyPressEvent(QKeyEvent *event)
{
    // The back key is checked first, so it leaves the screen in any state.
    if (UIKit::is_back_key(event)) {
        event->accept();
        go_back();
        return;
    }
    const int index = TicketViewRules::answer_for_key(event->text(), event->modifiers());
    if (index >= 0) {
        // Accepted even when answer() ignores it, so an answer key pressed during the pause does
        // not travel on to the parent widget.
        event->accept();
        answer(index);
        return;
    }
    Layer::keyPressEvent(event);
}
