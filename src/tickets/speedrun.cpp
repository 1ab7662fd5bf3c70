#include "tickets/speedrun.h"

#include "platform/clock.h"
#include "tickets/run_clock.h"
#include "tickets/ticket_view.h"
#include "tickets/ticket_view_rules.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSpeedrun, "zorvel.tickets")

namespace Rules = SpeedrunRules;

namespace {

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

QWidget *card_with(const QList<QWidget *> &children)
{
    KitPanel *card = UIKit::card();
    card->column()->setSpacing(UIKit::px(8));
    for (QWidget *child : children)
        card->column()->addWidget(child);
    return card;
}

} // namespace

Speedrun::Speedrun(Context context, QWidget *owner)
    : Layer(LAYER),
      clock_(context.clock),
      store_(std::move(context.store)),
      shuffle_(std::move(context.shuffle)),
      owner_(owner)
{
    setObjectName(QString::fromLatin1(NAME));
    set_input(Input::Block);
    setFocusPolicy(Qt::StrongFocus);
    if (!store_)
        store_ = std::make_unique<TicketStore>();
    run_clock_ = new RunClock(clock_, this);
    connect(run_clock_, &RunClock::seconds_changed, this,
            [this](qint64 seconds) { clock_label_->setText(TicketViewRules::clock_text(seconds)); });
    pause_ = clock_.create_timer(this);
    pause_->set_single_shot(true);
    connect(pause_, &ClockTimer::timeout, this, &Speedrun::_go_on);
    _build();
    hide();
    if (LayerHost *host = LayerHost::of(owner)) {
        host->add_layer(this);
    } else if (owner) {
        setParent(owner);
        new ParentFill(this);
    }
    if (owner) {
        owner->installEventFilter(this);
        connect(owner, &QObject::destroyed, this, [this] {
            pause_->stop();
            run_clock_->stop();
            release();
        });
    }
    _follow_owner();
}

Speedrun::~Speedrun() = default;

void Speedrun::_build()
{
    UIKit::apply_theme(this);
    auto *background = UIKit::gradient_bg();
    background->setParent(this);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(UIKit::px(10));
    UIKit::watch_safe_area(this);

    auto *header = new QHBoxLayout;
    header->setSpacing(UIKit::px(10));
    KitButton *back = named(UIKit::icon_button(QStringLiteral("←"), BACK_HINT), QStringLiteral("SpeedrunBack"));
    connect(back, &QAbstractButton::clicked, this, &Speedrun::go_back);
    header->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(UIKit::px(2));
    title_ = wrapped(named(UIKit::title(TITLE), QStringLiteral("SpeedrunTitle")));
    subtitle_ = wrapped(named(UIKit::muted(QString()), QStringLiteral("SpeedrunSubtitle")));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    clock_label_ = named(UIKit::title(TicketViewRules::clock_text(0)), QStringLiteral("SpeedrunClock"));
    clock_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(clock_label_, 0, Qt::AlignTop);
    root->addLayout(header);

    auto *score_row = new QHBoxLayout;
    score_row->setSpacing(UIKit::px(10));
    score_line_ = wrapped(named(UIKit::muted(IDLE_SCORE_LINE, UIKit::BODY_FONT_SIZE), QStringLiteral("SpeedrunScore")));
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

    scroll_ = named(UIKit::scroll(), QStringLiteral("SpeedrunScroll"));
    scroll_->setWidgetResizable(true);
    content_ = UIKit::vbox(UIKit::px(12));
    content_->setObjectName(QStringLiteral("SpeedrunContent"));
    // A stretch below keeps the content at the top without cutting wrapped lines.
    auto *holder = UIKit::vbox(0);
    UIKit::box_layout(holder)->addWidget(content_);
    UIKit::box_layout(holder)->addStretch(1);
    scroll_->setWidget(holder);
    UIKit::attach_touch_scroll(scroll_);
    root->addWidget(scroll_, 1);
}

QBoxLayout *Speedrun::_content_layout() const
{
    return UIKit::box_layout(content_);
}

void Speedrun::_follow_owner()
{
    const bool wanted = open_ && (!owner_ || owner_->isVisibleTo(owner_->window()));
    if (wanted == !isHidden())
        return;
    setVisible(wanted);
    // Frames only while the screen is seen; coming back counts the whole gap at once.
    run_clock_->set_seen(wanted);
    if (wanted) {
        raise();
        setFocus(Qt::OtherFocusReason);
    }
}

bool Speedrun::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, &Speedrun::_follow_owner);
    return Layer::eventFilter(watched, event);
}

bool Speedrun::pause_pending() const
{
    return pause_->is_active();
}

// --- runs ------------------------------------------------------------------------------------

void Speedrun::start_mode(const QString &mode, const QString &ticket_id)
{
    mode_ = Rules::normal_mode(mode);
    ticket_id_ = ticket_id;
    _begin();
}

void Speedrun::restart()
{
    if (queue_.isEmpty())
        return;
    _begin();
}

void Speedrun::_begin()
{
    // A pause belongs to the run it followed.
    pause_->stop();
    queue_ = Rules::build_queue(*store_, mode_, ticket_id_, shuffle_);
    open_ = true;
    _follow_owner();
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
    run_clock_->start();
    _show_question();
}

void Speedrun::_show_missing()
{
    run_clock_->stop();
    state_ = State::Result;
    missing_ = true;
    locked_ = true;
    _disable_finish();
    _clear_content();
    QLabel *message = wrapped(named(UIKit::label(MISSING_TEXT), QStringLiteral("SpeedrunMissingText")));
    KitButton *leave = named(UIKit::button(BACK_HINT), QStringLiteral("SpeedrunMissingBack"));
    connect(leave, &QAbstractButton::clicked, this, &Speedrun::go_back);
    QWidget *card = card_with({message, leave});
    card->setObjectName(QStringLiteral("SpeedrunMissing"));
    _content_layout()->addWidget(card);
    UIKit::animate_in(card);
}

void Speedrun::_show_question()
{
    locked_ = false;
    const QJsonObject question = queue_.at(position_).toObject();
    title_->setText(TITLE);
    subtitle_->setText(QStringLiteral("%1 · вопрос %2")
                           .arg(Rules::mode_name(mode_, UIKit::text_of(question.value(QStringLiteral("ticketTitle")))))
                           .arg(position_ + 1));
    _set_score_line();

    _clear_content();
    auto *page = UIKit::vbox(UIKit::px(10));
    page->setObjectName(QStringLiteral("SpeedrunQuestion"));
    QBoxLayout *layout = UIKit::box_layout(page);
    const QImage image = _question_image(question);
    if (!image.isNull()) {
        auto *picture = new TicketPicture(image, UIKit::px(190));
        // No enlarged view here: the drill does not stop for a picture.
        picture->setCursor(Qt::ArrowCursor);
        layout->addWidget(picture);
    }
    QLabel *text = wrapped(
        named(UIKit::label(UIKit::text_of(question.value(QStringLiteral("text")))), QStringLiteral("SpeedrunText")));
    text->setFont(UIKit::bold_font(UIKit::BODY_FONT_SIZE));
    layout->addWidget(card_with({text}));
    const QJsonArray answers = question.value(QStringLiteral("answers")).toArray();
    for (int i = 0; i < answers.size(); ++i) {
        auto *button =
            new TicketAnswerButton(TicketViewRules::letter(i) + QStringLiteral(". ") + UIKit::text_of(answers.at(i)));
        button->set_min_height(ANSWER_MIN_HEIGHT);
        button->setObjectName(QStringLiteral("SpeedrunAnswer%1").arg(i));
        connect(button, &QAbstractButton::clicked, this, [this, i] { answer(i); });
        answer_buttons_.append(button);
        layout->addWidget(button);
    }
    _content_layout()->addWidget(page);
    UIKit::animate_in(page);
    _paint_answers(-1);
    scroll_->verticalScrollBar()->setValue(0);
}

void Speedrun::_paint_answers(int tapped)
{
    const int right = TicketViewRules::correct_index(queue_.at(position_).toObject());
    for (int i = 0; i < answer_buttons_.size(); ++i) {
        TicketAnswerButton *button = answer_buttons_.at(i);
        if (tapped < 0)
            button->set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::TEXT);
        else if (i == right)
            button->set_marking(COLOR_CORRECT_BG, UIKit::SUCCESS, TicketPicture::text_on(COLOR_CORRECT_BG));
        else if (i == tapped)
            button->set_marking(COLOR_WRONG_BG, UIKit::DANGER, TicketPicture::text_on(COLOR_WRONG_BG));
        else
            button->set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::MUTED);
        button->setEnabled(tapped < 0);
    }
}

void Speedrun::answer(int index)
{
    if (state_ != State::Playing || locked_ || index < 0 || index >= answer_buttons_.size())
        return;
    locked_ = true;
    const bool right = index == TicketViewRules::correct_index(queue_.at(position_).toObject());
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
    pause_->start(FEEDBACK_DELAY_MS);
}

void Speedrun::_go_on()
{
    if (state_ != State::Playing)
        return;
    ++position_;
    if (position_ >= queue_.size()) {
        finish();
        return;
    }
    _show_question();
}

void Speedrun::finish()
{
    if (state_ != State::Playing)
        return;
    state_ = State::Result;
    locked_ = true;
    _disable_finish();
    pause_->stop();
    run_clock_->stop();
    const int score = TicketStore::score(right_, answered_);
    const QJsonObject record = store_->save_speedrun(mode_, right_, answered_, best_streak_);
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
    _clear_content();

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
    QLabel *best = wrapped(named(UIKit::muted(QStringLiteral("Лучший результат: %1 % · лучшая серия %2")
                                                  .arg(record.value(QStringLiteral("best")).toInt())
                                                  .arg(record.value(QStringLiteral("streak")).toInt())),
                                 QStringLiteral("SpeedrunRecord")));
    QWidget *card = card_with({score_label, chips, best});
    card->setObjectName(QStringLiteral("SpeedrunResult"));
    _content_layout()->addWidget(card);
    UIKit::animate_in(card);

    KitButton *again = named(UIKit::button(QStringLiteral("Ещё раз"), true), QStringLiteral("SpeedrunAgain"));
    connect(again, &QAbstractButton::clicked, this, &Speedrun::restart);
    KitButton *leave = named(UIKit::button(BACK_HINT), QStringLiteral("SpeedrunResultBack"));
    connect(leave, &QAbstractButton::clicked, this, &Speedrun::go_back);
    _content_layout()->addWidget(again);
    _content_layout()->addWidget(leave);
    scroll_->verticalScrollBar()->setValue(0);
}

void Speedrun::go_back()
{
    // A run left this way is not saved, and its pause must not finish it later.
    pause_->stop();
    run_clock_->stop();
    if (state_ == State::Playing)
        locked_ = true;
    open_ = false;
    UIKit::hand_focus_back(this, owner_);
    hide();
    emit closed();
}

bool Speedrun::focusNextPrevChild(bool next)
{
    // The list under the screen is out of reach while the screen is up.
    return UIKit::focus_next_within(this, next) || Layer::focusNextPrevChild(next);
}

void Speedrun::_disable_finish()
{
    // Qt would pass the focus of a disabled button on to the next control, the back arrow.
    UIKit::hand_focus_back(finish_, this);
    finish_->setEnabled(false);
}

void Speedrun::_clear_content()
{
    // A clicked button of the old content ("Ещё раз") takes the focus with it when it goes;
    // the keys stay with the screen.
    UIKit::hand_focus_back(content_, this);
    UIKit::clear_content(content_);
    answer_buttons_.clear();
}

void Speedrun::_set_score_line()
{
    score_line_->setText(Rules::score_line(right_, answered_, streak_));
}

QImage Speedrun::_question_image(const QJsonObject &question)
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
        qCWarning(lcSpeedrun, "TicketStore: нет картинки %s", qUtf8Printable(path));
    else
        image = QImage(file);
    pictures_.insert(path, image);
    return image;
}

// --- keys ------------------------------------------------------------------------------------

void Speedrun::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        event->accept();
        go_back();
        return;
    }
    const int index = TicketViewRules::answer_for_key_text(event->text());
    if (index >= 0 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        answer(index);
        return;
    }
    Layer::keyPressEvent(event);
}
