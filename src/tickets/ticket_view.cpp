/*
 * Walks the learner through a list of questions one at a time, either a catalogue ticket or a
 * hand-picked set, and ends with a result page. Both open methods lead through _start and restart
 * to _show_question; from there act() moves the view by its state, from Answering to Checked, on
 * to the next question or to Result, and from Result back to the start. The action button and
 * Enter both go through act(), so the state decides what either does. index_, choices_, checked_
 * and mistakes_ describe the current run and are reset together. Each checked answer goes to the
 * store at once, the run's total on the result page and for tickets alone.
 */
#include "tickets/ticket_view.h"

#include "tickets/ticket_keys.h"
#include "tickets/ticket_view_rules.h"
#include "tickets/ticket_widgets.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Rules = TicketViewRules;
using TicketWidgets::named;

namespace {

using TicketKeys::kAnswers;
using TicketKeys::kCorrect;
using TicketKeys::kExplanation;
using TicketKeys::kId;
using TicketKeys::kNumber;
using TicketKeys::kText;
using TicketResultKeys::kChosen;

QString text_of(const QJsonValue &value)
{
    return UIKit::text_of(value);
}

// The picture at full size over the whole view; any press removes it.
class PictureViewer : public QWidget {
public:
    // The parent is needed and not tested for null: it gives the viewer its size, is watched for
    // resizing and owns it.
    PictureViewer(const QImage &image, QWidget *parent) : QWidget(parent), image_(image)
    {
        setObjectName(QStringLiteral("TicketPictureViewer"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, UIKit::px(24));
        // The stretch takes all free height and pushes the hint to the bottom edge.
        layout->addStretch(1);
        QLabel *hint = UIKit::muted(QStringLiteral("Нажмите, чтобы закрыть"));
        hint->setAlignment(Qt::AlignHCenter);
        layout->addWidget(hint);
        // It covers the view for as long as it is open, through a turn of the device too.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }

protected:
    // Follows the parent's new size without consuming the event: the base class returns false, so
    // the parent still handles its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.fillRect(rect(), KitColor::at_opacity(Qt::black, 0.92));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The wide margins above and below keep the picture clear of the hint at the bottom.
        const QRect room = rect().adjusted(UIKit::px(8), UIKit::px(90), -UIKit::px(8), -UIKit::px(90));
        // On a very small view the margins can use up the whole height; then just the dark
        // backdrop and the hint are shown.
        if (room.isEmpty() || image_.isNull())
            return;
        // The picture is fitted whole, and a small one is enlarged. An image of 800 by 600 in a
        // room of 400 by 600 becomes 400 by 300 and is centred with 150 free above and below.
        const QSize fitted = image_.size().scaled(room.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(room.left() + (room.width() - fitted.width()) / 2,
                                       room.top() + (room.height() - fitted.height()) / 2),
                                fitted),
                          image_);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted so that the press does not travel on to the view beneath.
        event->accept();
        // The viewer is still inside its own event handler, so it may not be destroyed right here.
        // deleteLater waits for the event loop, and hide() makes it disappear at once.
        deleteLater();
        hide();
    }

private:
    QImage image_;
};

} // namespace

// --- TicketView ------------------------------------------------------------------------------

TicketView::TicketView(Context context, QWidget *owner)
    : TicketOverlay(context.clock, std::move(context.store), owner, NAME)
{
    _build();
    join_owner();
}

TicketView::~TicketView() = default;

void TicketView::_build()
{
    QVBoxLayout *root = build_frame(QStringLiteral("Ticket"), DEFAULT_TITLE);
    progress_ = named(UIKit::progress(0.0), QStringLiteral("TicketProgress"));
    root->addWidget(progress_);
    add_content(root, QStringLiteral("Ticket"));

    action_ = named(UIKit::button(CHECK_TEXT, true), QStringLiteral("TicketAction"));
    action_->setMinimumHeight(UIKit::px(UIKit::CONTROL_HEIGHT));
    // Nothing is chosen yet. The button is enabled by choose(), and act() refuses to run while it
    // is disabled.
    action_->setEnabled(false);
    // The view takes the keys; a focused action button would answer Enter twice.
    action_->setFocusPolicy(Qt::NoFocus);
    connect(action_, &QAbstractButton::clicked, this, &TicketView::act);
    root->addWidget(action_);
}

// --- runs ------------------------------------------------------------------------------------

void TicketView::open_ticket(const QString &ticket_id, const QString &ticket_title)
{
    const QJsonObject ticket = store_->ticket(ticket_id);
    const QJsonArray questions = Rules::askable_only(store_->questions(ticket_id));
    // An unknown ticket and one without a single askable question end alike on the missing card,
    // so _start always receives at least one question.
    if (ticket.isEmpty() || questions.isEmpty()) {
        _show_missing(ticket_title);
        return;
    }
    ticket_id_ = ticket_id;
    _start(ticket, questions, false);
}

void TicketView::open_questions(const QJsonArray &cards, const QString &title)
{
    const QJsonArray questions = Rules::askable_only(cards);
    if (questions.isEmpty()) {
        _show_missing(title);
        return;
    }
    // No single ticket stands behind such a set. The empty id goes along with every recorded
    // answer, and the true flag below keeps the run from being saved as a ticket result.
    ticket_id_.clear();
    // Supplies the fields the heading reads from a catalogue ticket, title and category, so
    // _show_question needs no second path.
    _start(QJsonObject{{QStringLiteral("id"), QString()},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("category"), REVIEW_CATEGORY}},
           questions, true);
}

// Keeps the questions as members, which lets restart() run them again without going back to the
// store.
void TicketView::_start(QJsonObject ticket, QJsonArray questions, bool hand_picked)
{
    ticket_ = std::move(ticket);
    questions_ = std::move(questions);
    hand_picked_ = hand_picked;
    open_overlay();
    restart();
}

void TicketView::restart()
{
    // After _show_missing there are no questions, and _show_question would read past the end of an
    // empty list.
    if (questions_.isEmpty())
        return;
    _close_picture();
    index_ = 0;
    // One entry per question in both lists, so index_ is valid in questions_, choices_ and
    // checked_ alike. -1 means nothing chosen.
    choices_ = QList<int>(questions_.size(), -1);
    checked_ = QList<bool>(questions_.size(), false);
    mistakes_ = QJsonArray();
    run_clock_->start();
    _show_question();
}

// Drops whatever run was there before, clock and picture included, so nothing of an earlier ticket
// stays behind the card. In the Missing state act() does nothing.
void TicketView::_show_missing(const QString &title)
{
    run_clock_->stop();
    _close_picture();
    ticket_id_.clear();
    ticket_ = QJsonObject();
    questions_ = QJsonArray();
    choices_.clear();
    checked_.clear();
    mistakes_ = QJsonArray();
    state_ = State::Missing;
    open_overlay();
    title_->setText(title.isEmpty() ? DEFAULT_TITLE : title);
    subtitle_->setText(QString());
    progress_->set_value(0.0);
    show_missing_card(QStringLiteral("Ticket"), MISSING_TEXT);
    _set_action(CHECK_TEXT, false);
}

// An index outside the run gives -1, the same answer as a question with no choice yet.
int TicketView::choice(int question) const
{
    return question >= 0 && question < choices_.size() ? choices_.at(question) : -1;
}

void TicketView::_show_question()
{
    // Answering is the one state in which choose() accepts a choice.
    state_ = State::Answering;
    const QJsonObject question = questions_.at(index_).toObject();
    const QString title = text_of(ticket_.value(QStringLiteral("title")));
    title_->setText(title.isEmpty() ? DEFAULT_TITLE : title);
    // Numbered from 1 for the reader. The category is filled in last, so a percent sign followed
    // by a digit in its text cannot be taken for a place by another arg().
    subtitle_->setText(QStringLiteral("Вопрос %1 из %2 · %3")
                           .arg(index_ + 1)
                           .arg(questions_.size())
                           .arg(text_of(ticket_.value(QStringLiteral("category")))));
    progress_->set_value(Rules::progress_before(index_ + 1, int(questions_.size())));

    clear_content();
    const QImage image = question_image(question);
    const TicketWidgets::QuestionPage shown = TicketWidgets::question_page(
        question, image, UIKit::px(200),
        {QStringLiteral("TicketQuestion"), QStringLiteral("TicketQuestionText"), QStringLiteral("TicketAnswer%1")});
    if (shown.picture) {
        shown.picture->make_openable();
        // The image is captured by value, as the local one is gone by the time of a tap.
        connect(shown.picture, &TicketPicture::tapped, this, [this, image] { _open_picture(image); });
    }
    // Replaces the buttons of the previous page; choose() and _paint_answers work on this list and
    // must not meet buttons from an earlier question.
    answer_buttons_ = shown.answers;
    for (int i = 0; i < answer_buttons_.size(); ++i) {
        connect(answer_buttons_.at(i), &QAbstractButton::clicked, this, [this, i] { choose(i); });
        UIKit::animate_press(answer_buttons_.at(i));
    }
    content_layout()->addWidget(shown.page);
    UIKit::animate_in(shown.page);
    _paint_answers();
    _set_action(CHECK_TEXT, choices_.at(index_) >= 0);
    scroll_to_top();
}

// Called after every change of choices_ or checked_, because the marks on the buttons are derived
// from these two and from the right answer's index.
void TicketView::_paint_answers()
{
    TicketWidgets::mark_answers(answer_buttons_, choices_.value(index_, -1),
                                Rules::correct_index(questions_.at(index_).toObject()), checked_.value(index_));
}

// A choice may be changed as often as wanted until it is checked, and is then fixed by the state
// test. The range test matters for keys: index 3 on a question with three answers is ignored.
void TicketView::choose(int index)
{
    if (state_ != State::Answering || index < 0 || index >= answer_buttons_.size())
        return;
    choices_[index_] = index;
    _paint_answers();
    _set_action(CHECK_TEXT, true);
}

void TicketView::act()
{
    // Enter calls this directly and not through the button, so a disabled button has to be
    // respected here.
    if (!action_->isEnabled())
        return;
    switch (state_) {
    case State::Answering:
        _check();
        break;
    case State::Checked:
        _go_on();
        break;
    case State::Result:
        restart();
        break;
    case State::Hidden:
    case State::Missing:
        break;
    }
}

// Fixes the choice for the current question, records it, keeps a mistake for the result page and
// shows the verdict.
void TicketView::_check()
{
    const int chosen = choices_.value(index_, -1);
    if (chosen < 0)
        return;
    state_ = State::Checked;
    // Must precede _paint_answers below, which reads this flag to mark the question as checked.
    checked_[index_] = true;
    const QJsonObject question = questions_.at(index_).toObject();
    const int right_index = Rules::correct_index(question);
    const bool right = chosen == right_index;
    const QString id = text_of(question.value(kId));
    const QString explanation = text_of(question.value(kExplanation));
    // Written now and not at the end of the run, so a run left halfway still counts in the
    // question statistics.
    store_->record_answer(id, ticket_id_, right);
    if (!right) {
        const QJsonValue number = question.value(kNumber);
        // Carries all that the review on the result page shows, so _show_result need not find the
        // question again. The number is the question's own if it has one, otherwise its place in
        // the run: index 4 becomes 5.
        mistakes_.append(QJsonObject{{kId, id},
                                     {kNumber, number.isDouble() ? number : QJsonValue(index_ + 1)},
                                     {kText, text_of(question.value(kText))},
                                     {kChosen, chosen},
                                     {kCorrect, right_index},
                                     {kAnswers, question.value(kAnswers).toArray()},
                                     {kExplanation, explanation}});
    }
    _paint_answers();
    _add_explanation(right, explanation);
    // The label tells what the next press does. With 10 questions, index 9 gives 10 >= 10 and
    // announces the result; _go_on makes the same test.
    _set_action(index_ + 1 >= questions_.size() ? RESULT_TEXT : NEXT_TEXT, true);
}

// Adds the verdict and the explanation below the question instead of redrawing the page, so the
// marked answers remain in view above it. The body text is left out when the question has no
// explanation.
void TicketView::_add_explanation(bool right, const QString &explanation)
{
    KitPanel *chip =
        UIKit::chip(right ? QStringLiteral("Верно") : QStringLiteral("Ошибка"), right ? UIKit::SUCCESS : UIKit::DANGER);
    chip->setObjectName(QStringLiteral("TicketVerdict"));
    auto *chip_row = UIKit::hbox();
    UIKit::box_layout(chip_row)->addWidget(chip);
    UIKit::box_layout(chip_row)->addStretch(1);
    QLabel *caption = named(UIKit::label(QStringLiteral("Пояснение")), QStringLiteral("TicketExplanationCaption"));
    caption->setFont(UIKit::bold_font(UIKit::BODY_FONT_SIZE));
    QList<QWidget *> parts{chip_row, caption};
    if (!explanation.isEmpty()) {
        QLabel *body = UIKit::wrap(
            named(UIKit::muted(explanation, UIKit::BODY_FONT_SIZE), QStringLiteral("TicketExplanationText")));
        parts.append(body);
    }
    QWidget *card = TicketWidgets::card_of(parts, QStringLiteral("TicketExplanation"));
    content_layout()->addWidget(card);
    UIKit::animate_in(card);
    _scroll_to(card);
}

// Reached through act() in the Checked state, so the current question has been answered before
// index_ moves on.
void TicketView::_go_on()
{
    if (index_ + 1 >= questions_.size()) {
        _show_result();
        return;
    }
    ++index_;
    _show_question();
}

void TicketView::_show_result()
{
    state_ = State::Result;
    // Stopped before the seconds are read further down, so the time saved and the time displayed
    // are the same and building the page adds nothing to them.
    run_clock_->stop();
    const int count = int(questions_.size());
    int right = 0;
    for (int i = 0; i < count; ++i) {
        // Counted from the choices themselves. The test for -1 keeps an unanswered question from
        // matching a question whose right index is negative as well.
        if (choices_.at(i) >= 0 && choices_.at(i) == Rules::correct_index(questions_.at(i).toObject()))
            ++right;
    }
    const int score = TicketStore::score(right, count);
    // Judged on the counts, not on the percentage, which is already rounded.
    const bool passed = Rules::passed(right, count);
    const int seconds = int(run_clock_->seconds());
    // A hand-picked set has no ticket id to file a result under; its answers have already reached
    // the statistics through _check.
    if (!hand_picked_)
        store_->save_result(ticket_id_, right, count, seconds, mistakes_);

    subtitle_->setText(QStringLiteral("Результат"));
    progress_->set_value(1.0);
    clear_content();

    QLabel *score_label = named(UIKit::title(QStringLiteral("%1 %").arg(score)), QStringLiteral("TicketScore"));
    score_label->setFont(UIKit::bold_font(40));
    auto *chips = UIKit::hbox();
    KitPanel *verdict = UIKit::chip(passed ? QStringLiteral("Сдано") : QStringLiteral("Не сдано"),
                                    passed ? UIKit::SUCCESS : UIKit::DANGER);
    verdict->setObjectName(QStringLiteral("TicketPassChip"));
    KitPanel *tally = UIKit::chip(QStringLiteral("Правильно %1 из %2").arg(right).arg(count), UIKit::ACCENT);
    tally->setObjectName(QStringLiteral("TicketRightChip"));
    UIKit::box_layout(chips)->addWidget(verdict);
    UIKit::box_layout(chips)->addWidget(tally);
    UIKit::box_layout(chips)->addStretch(1);
    QLabel *time = UIKit::wrap(named(UIKit::muted(QStringLiteral("Время: %1 · порог сдачи %2 %")
                                                      .arg(Rules::clock_text(seconds))
                                                      .arg(int(Rules::FAIL_THRESHOLD))),
                                     QStringLiteral("TicketTimeLine")));
    QWidget *summary = TicketWidgets::card_of({score_label, chips, time}, QStringLiteral("TicketResult"));
    content_layout()->addWidget(summary);
    UIKit::animate_in(summary);

    if (mistakes_.isEmpty()) {
        content_layout()->addWidget(UIKit::wrap(named(UIKit::label(PERFECT_TEXT), QStringLiteral("TicketPerfect"))));
    } else {
        QLabel *heading = named(UIKit::label(QStringLiteral("Разбор ошибок (%1)").arg(mistakes_.size())),
                                QStringLiteral("TicketReviewHeading"));
        heading->setFont(UIKit::bold_font(UIKit::BODY_FONT_SIZE));
        UIKit::set_text_color(heading, UIKit::WARNING);
        content_layout()->addWidget(heading);
        // One card per mistake, built from the copies made in _check, in the order the questions
        // were asked. Object names count from 0, so the first card is TicketMistake0.
        for (qsizetype i = 0; i < mistakes_.size(); ++i) {
            const QJsonObject mistake = mistakes_.at(i).toObject();
            const QJsonArray answers = mistake.value(kAnswers).toArray();
            KitPanel *number =
                UIKit::chip(QStringLiteral("Вопрос %1").arg(mistake.value(kNumber).toInt()), UIKit::DANGER);
            auto *number_row = UIKit::hbox();
            UIKit::box_layout(number_row)->addWidget(number);
            UIKit::box_layout(number_row)->addStretch(1);
            QLabel *text = UIKit::wrapped(mistake.value(kText).toString());
            // An index that does not read as a whole number becomes -1, not 0, which would name
            // the first answer.
            QLabel *yours = UIKit::wrapped(
                QStringLiteral("Ваш ответ: %1").arg(Rules::answer_text(answers, mistake.value(kChosen).toInt(-1))));
            UIKit::set_text_color(yours, UIKit::DANGER);
            QLabel *right_one = UIKit::wrapped(
                QStringLiteral("Правильно: %1").arg(Rules::answer_text(answers, mistake.value(kCorrect).toInt(-1))));
            UIKit::set_text_color(right_one, UIKit::SUCCESS);
            QList<QWidget *> parts{number_row, text, yours, right_one};
            const QString explanation = mistake.value(kExplanation).toString();
            // Text made up of spaces alone counts as no explanation.
            if (!explanation.trimmed().isEmpty())
                parts.append(UIKit::wrapped_muted(explanation));
            QWidget *card = TicketWidgets::card_of(parts, QStringLiteral("TicketMistake%1").arg(i));
            content_layout()->addWidget(card);
        }
    }
    auto *buttons = UIKit::vbox(8);
    KitButton *again = named(UIKit::button(AGAIN_TEXT, true), QStringLiteral("TicketAgain"));
    // This button and the main action below both lead to restart(), one by its signal, the other
    // through act() in the Result state.
    connect(again, &QAbstractButton::clicked, this, &TicketView::restart);
    KitButton *leave = named(UIKit::button(BACK_HINT), QStringLiteral("TicketResultBack"));
    connect(leave, &QAbstractButton::clicked, this, &TicketView::go_back);
    UIKit::box_layout(buttons)->addWidget(again);
    UIKit::box_layout(buttons)->addWidget(leave);
    content_layout()->addWidget(buttons);
    _set_action(AGAIN_TEXT, true);
    scroll_to_top();
}

// Leaves the run without saving a ticket result. The picture is closed first, and the Hidden state
// makes act() and choose() do nothing afterwards.
void TicketView::go_back()
{
    _close_picture();
    state_ = State::Hidden;
    close_overlay();
}

void TicketView::_set_action(const QString &text, bool enabled)
{
    action_->setText(text);
    action_->setEnabled(enabled);
}

void TicketView::_scroll_to(QWidget *widget)
{
    // The card's height is known once the layout has taken it in.
    UIKit::scroll_into_view(scroll_, widget, this);
}

// --- pictures --------------------------------------------------------------------------------

void TicketView::_open_picture(const QImage &image)
{
    // Keys wait while it is open: Enter on the picture below does not open it again.
    if (picture_layer_ && picture_layer_->isVisible())
        return;
    _close_picture();
    auto *viewer = new PictureViewer(image, this);
    viewer->show();
    viewer->raise();
    picture_layer_ = viewer;
    UIKit::animate_in(viewer);
}

// May be called with no picture open. Clearing the pointer at once gives the keys back to the view
// without waiting for the deletion.
void TicketView::_close_picture()
{
    if (picture_layer_) {
        picture_layer_->hide();
        picture_layer_->deleteLater();
    }
    picture_layer_.clear();
}

// --- keys ------------------------------------------------------------------------------------

void TicketView::keyPressEvent(QKeyEvent *event)
{
    // The back key undoes one layer at a time: an open picture first, the view itself on the next
    // press.
    if (UIKit::is_back_key(event)) {
        event->accept();
        if (picture_layer_)
            _close_picture();
        else
            go_back();
        return;
    }
    // Any other key is swallowed while a picture is open, so an answer cannot be chosen or checked
    // unseen beneath it.
    if (picture_layer_) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        act();
        return;
    }
    // A negative result means the key names no answer. It then goes to the base class unaccepted,
    // while choose() still decides whether a named answer exists and may be picked now.
    const int answer = Rules::answer_for_key(event->text(), event->modifiers());
    if (answer >= 0) {
        event->accept();
        choose(answer);
        return;
    }
    Layer::keyPressEvent(event);
}
