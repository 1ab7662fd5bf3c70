#include "tickets/ticket_view.h"

#include "platform/clock.h"
#include "tickets/run_clock.h"
#include "tickets/ticket_view_rules.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTicketView, "zorvel.tickets")

namespace Rules = TicketViewRules;

namespace {

const QString kId = QStringLiteral("id");
const QString kNumber = QStringLiteral("number");
const QString kText = QStringLiteral("text");
const QString kAnswers = QStringLiteral("answers");
const QString kCorrect = QStringLiteral("correct");
const QString kExplanation = QStringLiteral("explanation");
const QString kChosen = QStringLiteral("chosen");

QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

template <typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QString text_of(const QJsonValue &value)
{
    return UIKit::text_of(value);
}

} // namespace

// --- TicketAnswerButton -----------------------------------------------------------------------

TicketAnswerButton::TicketAnswerButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(UIKit::font(UIKit::BODY_FONT_SIZE));
    setCursor(Qt::PointingHandCursor);
    // Chosen by tap or by its key on the view; a focus frame would be a look of its own.
    setFocusPolicy(Qt::NoFocus);
    // The layout asks for the height at the width it gives, so a long answer gets its lines.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    box_.border_width = 1;
    box_.set_radius(RADIUS);
    set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::TEXT);
}

void TicketAnswerButton::set_min_height(int logical)
{
    min_height_ = logical;
    updateGeometry();
}

void TicketAnswerButton::set_marking(const QColor &fill, const QColor &border, const QColor &text)
{
    box_.fill = fill;
    box_.border_color = border;
    text_color_ = text;
    update();
}

QRect TicketAnswerButton::text_rect(int width) const
{
    const int pad = UIKit::px(14);
    return QRect(pad, pad, std::max(1, width - 2 * pad), 0);
}

int TicketAnswerButton::heightForWidth(int width) const
{
    const QRect area = text_rect(width);
    const QRect needed =
        QFontMetrics(font()).boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft, text());
    return std::max(UIKit::px(min_height_), needed.height() + 2 * area.top());
}

QSize TicketAnswerButton::sizeHint() const
{
    const int width = std::max(UIKit::px(240), this->width());
    return QSize(width, heightForWidth(width));
}

QSize TicketAnswerButton::minimumSizeHint() const
{
    return QSize(UIKit::px(120), UIKit::px(min_height_));
}

void TicketAnswerButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    StylePaint::paint(painter, QRectF(rect()), box_, UIKit::scale_factor());
    painter.setPen(text_color_);
    painter.setFont(font());
    const QRect area = text_rect(width());
    painter.drawText(QRect(area.left(), 0, area.width(), height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

// --- TicketPicture ---------------------------------------------------------------------------

QString TicketPicture::package_path(const QString &path)
{
    if (path.startsWith(QStringLiteral(":/")))
        return path;
    if (path.startsWith(QStringLiteral("res://")))
        return QStringLiteral(":/") + path.mid(6);
    return QStringLiteral(":/") + path;
}

// The light theme's dark text would be lost on a dark green or red.
QColor TicketPicture::text_on(const QColor &fill)
{
    if (UIKit::contrast_ratio(UIKit::TEXT, fill) >= UIKit::TEXT_CONTRAST)
        return UIKit::TEXT;
    return UIKit::PALETTES().value(UIKit::MODE_DARK).value(QStringLiteral("text")).value<QColor>();
}

TicketPicture::TicketPicture(const QImage &image, int min_height, QWidget *parent)
    : QWidget(parent), image_(image), min_height_(min_height)
{
    setObjectName(QStringLiteral("TicketPicture"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(min_height_);
}

int TicketPicture::heightForWidth(int width) const
{
    if (image_.isNull() || image_.width() <= 0)
        return min_height_;
    return std::max(min_height_, std::min(width * image_.height() / image_.width(), min_height_ * 2));
}

void TicketPicture::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
}

void TicketPicture::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // As a button: a press carried off the picture before it is let go opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

namespace {

// The picture at full size over the whole view; any press removes it.
class PictureViewer : public QWidget {
public:
    PictureViewer(const QImage &image, QWidget *parent) : QWidget(parent), image_(image)
    {
        setObjectName(QStringLiteral("TicketPictureViewer"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, UIKit::px(24));
        layout->addStretch(1);
        QLabel *hint = UIKit::muted(QStringLiteral("Нажмите, чтобы закрыть"));
        hint->setAlignment(Qt::AlignHCenter);
        layout->addWidget(hint);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.fillRect(rect(), KitColor::at_opacity(Qt::black, 0.92));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRect room = rect().adjusted(UIKit::px(8), UIKit::px(90), -UIKit::px(8), -UIKit::px(90));
        if (room.isEmpty() || image_.isNull())
            return;
        const QSize fitted = image_.size().scaled(room.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(room.left() + (room.width() - fitted.width()) / 2,
                                       room.top() + (room.height() - fitted.height()) / 2),
                                fitted),
                          image_);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        deleteLater();
        hide();
    }

private:
    QImage image_;
};

} // namespace

// --- TicketView ------------------------------------------------------------------------------

TicketView::TicketView(Context context, QWidget *owner)
    : Layer(LAYER), clock_(context.clock), store_(std::move(context.store)), owner_(owner)
{
    setObjectName(QString::fromLatin1(NAME));
    set_input(Input::Block);
    setFocusPolicy(Qt::StrongFocus);
    if (!store_)
        store_ = std::make_unique<TicketStore>();
    run_clock_ = new RunClock(clock_, this);
    connect(run_clock_, &RunClock::seconds_changed, this,
            [this](qint64 seconds) { clock_label_->setText(Rules::clock_text(seconds)); });
    _build();
    hide();
    if (LayerHost *host = LayerHost::of(owner)) {
        host->add_layer(this);
    } else if (owner) {
        // A window without layers: the view lies over its owner instead of opening a window.
        setParent(owner);
        new ParentFill(this);
    }
    if (owner) {
        owner->installEventFilter(this);
        connect(owner, &QObject::destroyed, this, [this] {
            run_clock_->stop();
            release();
        });
    }
    _follow_owner();
}

TicketView::~TicketView() = default;

void TicketView::_build()
{
    UIKit::apply_theme(this);
    auto *background = UIKit::gradient_bg();
    background->setParent(this);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(UIKit::px(10));
    UIKit::watch_safe_area(this);

    auto *header = new QHBoxLayout;
    header->setSpacing(UIKit::px(10));
    back_ = named(UIKit::icon_button(QStringLiteral("←"), BACK_HINT), QStringLiteral("TicketBack"));
    connect(back_, &QAbstractButton::clicked, this, &TicketView::go_back);
    header->addWidget(back_, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(UIKit::px(2));
    title_ = wrapped(named(UIKit::title(DEFAULT_TITLE), QStringLiteral("TicketTitle")));
    subtitle_ = wrapped(named(UIKit::muted(QString()), QStringLiteral("TicketSubtitle")));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    clock_label_ = named(UIKit::title(Rules::clock_text(0)), QStringLiteral("TicketClock"));
    clock_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(clock_label_, 0, Qt::AlignTop);
    root->addLayout(header);

    progress_ = named(UIKit::progress(0.0), QStringLiteral("TicketProgress"));
    root->addWidget(progress_);

    scroll_ = named(UIKit::scroll(), QStringLiteral("TicketScroll"));
    scroll_->setWidgetResizable(true);
    content_ = UIKit::vbox(UIKit::px(12));
    content_->setObjectName(QStringLiteral("TicketContent"));
    // The content keeps to the top through a stretch below it: a layout aligned to the top
    // would take its height from its size hint and cut wrapped lines.
    auto *holder = UIKit::vbox(0);
    UIKit::box_layout(holder)->addWidget(content_);
    UIKit::box_layout(holder)->addStretch(1);
    scroll_->setWidget(holder);
    UIKit::attach_touch_scroll(scroll_);
    root->addWidget(scroll_, 1);

    action_ = named(UIKit::button(CHECK_TEXT, true), QStringLiteral("TicketAction"));
    action_->setMinimumHeight(UIKit::px(UIKit::CONTROL_HEIGHT));
    action_->setEnabled(false);
    // The view takes the keys; a focused action button would answer Enter twice.
    action_->setFocusPolicy(Qt::NoFocus);
    connect(action_, &QAbstractButton::clicked, this, &TicketView::act);
    root->addWidget(action_);
}

void TicketView::_clear_content()
{
    // A button of the old content that held the focus (one the learner clicked) goes with it;
    // the keys then stay with the view rather than with the window or a control of its own.
    UIKit::hand_focus_back(content_, this);
    UIKit::clear_content(content_);
}

QBoxLayout *TicketView::_content_layout() const
{
    return UIKit::box_layout(content_);
}

void TicketView::_follow_owner()
{
    // Shown as far as the owner's window goes: the window itself may not be on screen yet.
    const bool wanted = open_ && (!owner_ || owner_->isVisibleTo(owner_->window()));
    if (wanted == !isHidden())
        return;
    setVisible(wanted);
    // Frames only while the view is seen; coming back counts the whole gap at once, so the
    // run's clock goes on meanwhile.
    run_clock_->set_seen(wanted);
    if (wanted) {
        raise();
        setFocus(Qt::OtherFocusReason);
    }
}

bool TicketView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, &TicketView::_follow_owner);
    return Layer::eventFilter(watched, event);
}

// --- runs ------------------------------------------------------------------------------------

void TicketView::open_ticket(const QString &ticket_id, const QString &ticket_title)
{
    const QJsonObject ticket = store_->ticket(ticket_id);
    const QJsonArray questions = store_->questions(ticket_id);
    if (ticket.isEmpty() || questions.isEmpty()) {
        _show_missing(ticket_title);
        return;
    }
    ticket_id_ = ticket_id;
    _start(ticket, questions, false);
}

void TicketView::open_questions(const QJsonArray &cards, const QString &title)
{
    QJsonArray questions;
    for (const QJsonValue &card : cards) {
        if (card.isObject())
            questions.append(card.toObject());
    }
    if (questions.isEmpty()) {
        _show_missing(title);
        return;
    }
    ticket_id_.clear();
    _start(QJsonObject{{QStringLiteral("id"), QString()},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("category"), REVIEW_CATEGORY}},
           questions, true);
}

void TicketView::_start(QJsonObject ticket, QJsonArray questions, bool hand_picked)
{
    ticket_ = std::move(ticket);
    questions_ = std::move(questions);
    hand_picked_ = hand_picked;
    open_ = true;
    _follow_owner();
    restart();
}

void TicketView::restart()
{
    if (questions_.isEmpty())
        return;
    _close_picture();
    index_ = 0;
    choices_ = QList<int>(questions_.size(), -1);
    checked_ = QList<bool>(questions_.size(), false);
    mistakes_ = QJsonArray();
    run_clock_->start();
    _show_question();
}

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
    answer_buttons_.clear();
    state_ = State::Missing;
    open_ = true;
    _follow_owner();
    title_->setText(title.isEmpty() ? DEFAULT_TITLE : title);
    subtitle_->setText(QString());
    progress_->set_value(0.0);
    _clear_content();
    QLabel *message = wrapped(named(UIKit::label(MISSING_TEXT), QStringLiteral("TicketMissingText")));
    KitButton *leave = named(UIKit::button(BACK_HINT), QStringLiteral("TicketMissingBack"));
    connect(leave, &QAbstractButton::clicked, this, &TicketView::go_back);
    QWidget *card = _card_with({message, leave});
    card->setObjectName(QStringLiteral("TicketMissing"));
    _content_layout()->addWidget(card);
    UIKit::animate_in(card);
    _set_action(CHECK_TEXT, false);
}

int TicketView::choice(int question) const
{
    return question >= 0 && question < choices_.size() ? choices_.at(question) : -1;
}

void TicketView::_show_question()
{
    state_ = State::Answering;
    const QJsonObject question = questions_.at(index_).toObject();
    const QString title = text_of(ticket_.value(QStringLiteral("title")));
    title_->setText(title.isEmpty() ? DEFAULT_TITLE : title);
    subtitle_->setText(QStringLiteral("Вопрос %1 из %2 · %3")
                           .arg(index_ + 1)
                           .arg(questions_.size())
                           .arg(text_of(ticket_.value(QStringLiteral("category")))));
    progress_->set_value(Rules::progress_before(index_ + 1, int(questions_.size())));

    _clear_content();
    answer_buttons_.clear();
    auto *page = UIKit::vbox(UIKit::px(10));
    page->setObjectName(QStringLiteral("TicketQuestion"));
    QBoxLayout *layout = UIKit::box_layout(page);
    const QImage image = question_image(question);
    if (!image.isNull()) {
        auto *picture = new TicketPicture(image, UIKit::px(200));
        connect(picture, &TicketPicture::tapped, this, [this, image] { _open_picture(image); });
        layout->addWidget(picture);
    }
    QLabel *text = wrapped(named(UIKit::label(text_of(question.value(kText))), QStringLiteral("TicketQuestionText")));
    text->setFont(UIKit::bold_font(UIKit::BODY_FONT_SIZE));
    QWidget *card = _card_with({text});
    layout->addWidget(card);
    const QJsonArray answers = question.value(kAnswers).toArray();
    for (int i = 0; i < answers.size(); ++i) {
        auto *button = new TicketAnswerButton(Rules::letter(i) + QStringLiteral(". ") + text_of(answers.at(i)));
        button->setObjectName(QStringLiteral("TicketAnswer%1").arg(i));
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        UIKit::animate_press(button);
        answer_buttons_.append(button);
        layout->addWidget(button);
    }
    _content_layout()->addWidget(page);
    UIKit::animate_in(page);
    _paint_answers();
    _set_action(CHECK_TEXT, choices_.at(index_) >= 0);
    scroll_->verticalScrollBar()->setValue(0);
}

void TicketView::_paint_answers()
{
    const bool checked = checked_.value(index_);
    const int chosen = choices_.value(index_, -1);
    const int right = Rules::correct_index(questions_.at(index_).toObject());
    for (int i = 0; i < answer_buttons_.size(); ++i) {
        TicketAnswerButton *button = answer_buttons_.at(i);
        if (!checked) {
            if (i == chosen)
                button->set_marking(UIKit::SURFACE, UIKit::ACCENT, UIKit::TEXT);
            else
                button->set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::TEXT);
        } else if (i == right) {
            button->set_marking(COLOR_CORRECT_BG, UIKit::SUCCESS, TicketPicture::text_on(COLOR_CORRECT_BG));
        } else if (i == chosen) {
            button->set_marking(COLOR_WRONG_BG, UIKit::DANGER, TicketPicture::text_on(COLOR_WRONG_BG));
        } else {
            button->set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::MUTED);
        }
        button->setEnabled(!checked);
    }
}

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

void TicketView::_check()
{
    const int chosen = choices_.value(index_, -1);
    if (chosen < 0)
        return;
    state_ = State::Checked;
    checked_[index_] = true;
    const QJsonObject question = questions_.at(index_).toObject();
    const int right_index = Rules::correct_index(question);
    const bool right = chosen == right_index;
    store_->record_answer(text_of(question.value(kId)), ticket_id_, right);
    if (!right) {
        const QJsonValue number = question.value(kNumber);
        mistakes_.append(QJsonObject{{kId, text_of(question.value(kId))},
                                     {kNumber, number.isDouble() ? number : QJsonValue(index_ + 1)},
                                     {kText, text_of(question.value(kText))},
                                     {kChosen, chosen},
                                     {kCorrect, right_index},
                                     {kAnswers, question.value(kAnswers).toArray()},
                                     {kExplanation, text_of(question.value(kExplanation))}});
    }
    _paint_answers();
    _add_explanation(right, text_of(question.value(kExplanation)));
    _set_action(index_ + 1 >= questions_.size() ? RESULT_TEXT : NEXT_TEXT, true);
}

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
        QLabel *body =
            wrapped(named(UIKit::muted(explanation, UIKit::BODY_FONT_SIZE), QStringLiteral("TicketExplanationText")));
        parts.append(body);
    }
    QWidget *card = _card_with(parts);
    card->setObjectName(QStringLiteral("TicketExplanation"));
    _content_layout()->addWidget(card);
    UIKit::animate_in(card);
    _scroll_to(card);
}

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
    run_clock_->stop();
    const int count = int(questions_.size());
    int right = 0;
    for (int i = 0; i < count; ++i) {
        if (choices_.at(i) >= 0 && choices_.at(i) == Rules::correct_index(questions_.at(i).toObject()))
            ++right;
    }
    const int score = TicketStore::score(right, count);
    const bool passed = Rules::passed(right, count);
    const int seconds = int(run_clock_->seconds());
    if (!hand_picked_)
        store_->save_result(ticket_id_, right, count, seconds, mistakes_);

    subtitle_->setText(QStringLiteral("Результат"));
    progress_->set_value(1.0);
    _clear_content();
    answer_buttons_.clear();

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
    QLabel *time = wrapped(named(UIKit::muted(QStringLiteral("Время: %1 · порог сдачи %2 %")
                                                  .arg(Rules::clock_text(seconds))
                                                  .arg(int(Rules::FAIL_THRESHOLD))),
                                 QStringLiteral("TicketTimeLine")));
    QWidget *summary = _card_with({score_label, chips, time});
    summary->setObjectName(QStringLiteral("TicketResult"));
    _content_layout()->addWidget(summary);
    UIKit::animate_in(summary);

    if (mistakes_.isEmpty()) {
        _content_layout()->addWidget(wrapped(named(UIKit::label(PERFECT_TEXT), QStringLiteral("TicketPerfect"))));
    } else {
        QLabel *heading = named(UIKit::label(QStringLiteral("Разбор ошибок (%1)").arg(mistakes_.size())),
                                QStringLiteral("TicketReviewHeading"));
        heading->setFont(UIKit::bold_font(UIKit::BODY_FONT_SIZE));
        UIKit::set_text_color(heading, UIKit::WARNING);
        _content_layout()->addWidget(heading);
        for (qsizetype i = 0; i < mistakes_.size(); ++i) {
            const QJsonObject mistake = mistakes_.at(i).toObject();
            const QJsonArray answers = mistake.value(kAnswers).toArray();
            KitPanel *number =
                UIKit::chip(QStringLiteral("Вопрос %1").arg(mistake.value(kNumber).toInt()), UIKit::DANGER);
            auto *number_row = UIKit::hbox();
            UIKit::box_layout(number_row)->addWidget(number);
            UIKit::box_layout(number_row)->addStretch(1);
            QLabel *text = wrapped(UIKit::label(mistake.value(kText).toString()));
            QLabel *yours = wrapped(UIKit::label(
                QStringLiteral("Ваш ответ: %1").arg(Rules::answer_text(answers, mistake.value(kChosen).toInt(-1)))));
            UIKit::set_text_color(yours, UIKit::DANGER);
            QLabel *right_one = wrapped(UIKit::label(
                QStringLiteral("Правильно: %1").arg(Rules::answer_text(answers, mistake.value(kCorrect).toInt(-1)))));
            UIKit::set_text_color(right_one, UIKit::SUCCESS);
            QList<QWidget *> parts{number_row, text, yours, right_one};
            const QString explanation = mistake.value(kExplanation).toString();
            if (!explanation.trimmed().isEmpty())
                parts.append(wrapped(UIKit::muted(explanation)));
            QWidget *card = _card_with(parts);
            card->setObjectName(QStringLiteral("TicketMistake%1").arg(i));
            _content_layout()->addWidget(card);
        }
    }
    auto *buttons = UIKit::vbox(UIKit::px(8));
    KitButton *again = named(UIKit::button(AGAIN_TEXT, true), QStringLiteral("TicketAgain"));
    connect(again, &QAbstractButton::clicked, this, &TicketView::restart);
    KitButton *leave = named(UIKit::button(BACK_HINT), QStringLiteral("TicketResultBack"));
    connect(leave, &QAbstractButton::clicked, this, &TicketView::go_back);
    UIKit::box_layout(buttons)->addWidget(again);
    UIKit::box_layout(buttons)->addWidget(leave);
    _content_layout()->addWidget(buttons);
    _set_action(AGAIN_TEXT, true);
    scroll_->verticalScrollBar()->setValue(0);
}

void TicketView::go_back()
{
    run_clock_->stop();
    _close_picture();
    open_ = false;
    state_ = State::Hidden;
    UIKit::hand_focus_back(this, owner_);
    hide();
    emit closed();
}

bool TicketView::focusNextPrevChild(bool next)
{
    // The list under the view is out of reach while the view is up.
    return UIKit::focus_next_within(this, next) || Layer::focusNextPrevChild(next);
}

QWidget *TicketView::_card_with(const QList<QWidget *> &children)
{
    KitPanel *card = UIKit::card();
    card->column()->setSpacing(UIKit::px(8));
    for (QWidget *child : children)
        card->column()->addWidget(child);
    return card;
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

QImage TicketView::question_image(const QJsonObject &question)
{
    const QString path = TicketStore::question_image_path(question);
    if (path.isEmpty())
        return {};
    const auto cached = pictures_.constFind(path);
    if (cached != pictures_.constEnd())
        return *cached;
    const QString file = TicketPicture::package_path(path);
    QImage image;
    if (!QFile::exists(file))
        qCWarning(lcTicketView, "TicketStore: нет картинки %s", qUtf8Printable(path));
    else
        image = QImage(file);
    pictures_.insert(path, image);
    return image;
}

void TicketView::_open_picture(const QImage &image)
{
    _close_picture();
    auto *viewer = new PictureViewer(image, this);
    viewer->setGeometry(rect());
    viewer->show();
    viewer->raise();
    picture_layer_ = viewer;
    UIKit::animate_in(viewer);
}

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
    if (UIKit::is_back_key(event)) {
        event->accept();
        if (picture_layer_)
            _close_picture();
        else
            go_back();
        return;
    }
    if (picture_layer_) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        act();
        return;
    }
    // The digits of the number pad, and a letter typed in capitals, choose as well.
    const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int answer = Rules::answer_for_key_text(event->text());
    if (answer >= 0 && held == Qt::NoModifier) {
        event->accept();
        choose(answer);
        return;
    }
    Layer::keyPressEvent(event);
}
