/*
 * Builds a read-only list of lessons and fills it from a saved copy first, then from the server.
 * The widget tree is made once in the constructor; after that only the cards in the list column
 * change, through clear_list and show_card. Showing the hidden screen starts load, which puts
 * lessons in held_, sets offline_ and calls render and update_chip to draw them. Loads may
 * overlap, so generation_ marks the newest one, and an older one stops when its reply arrives. The
 * text getters read back from the labels what is on the screen.
 */
#include "maintenance/maintenance_schedule.h"

#include "maintenance/maintenance_look.h"
#include "platform/clock.h"
#include "schedule/slot_records.h"
#include "schedule/slots_api.h"
#include "services/api_client.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace Rules = MaintenanceScheduleRules;

namespace {

// render names each lesson row with this prefix and a number, and row_texts and status_texts find
// the rows by it. The closing underscore matters: it keeps labels such as
// MaintenanceScheduleRowText from matching.
const char *const kRowPrefix = "MaintenanceScheduleRow_";
const char *const kDatePrefix = "MaintenanceScheduleDate_";

// The opaque background: it takes every touch, so nothing below can be reached.
class ScheduleDim final : public QWidget {
public:
    explicit ScheduleDim(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MaintenanceScheduleDim"));
        // Qt does not clear the area before painting a widget with this attribute, so paintEvent
        // has to cover the whole rectangle with a solid colour.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), MaintenanceSchedule::BG_COLOR);
    }
};

StyleRef box(const QColor &fill, const QColor &border, int radius, const QMargins &margins)
{
    auto style = std::make_shared<StyleBox>();
    style->fill = fill;
    style->border_color = border;
    style->border_width = 1;
    style->set_radius(radius);
    style->content_margin = margins;
    return style;
}

StyleRef row_style()
{
    return box(MaintenanceSchedule::ROW_COLOR, MaintenanceSchedule::ROW_BORDER_COLOR, 10, QMargins(12, 9, 12, 9));
}

// The name is read as Latin-1, so it must stay plain ASCII. Date headers pass an empty name and
// set their own afterwards.
QLabel *text_label(const QString &text, int size, const QColor &color, const char *name,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel *label = MaintenanceLook::label(text, size, color);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    return label;
}

QColor tone_colour(Rules::Tone tone)
{
    switch (tone) {
    case Rules::Tone::Success:
        return MaintenanceSchedule::SUCCESS_COLOR;
    case Rules::Tone::Warning:
        return MaintenanceSchedule::WARNING_COLOR;
    case Rules::Tone::Muted:
        // Muted leaves the switch for the last return, which also answers a value outside the
        // enum, so the function ends with a colour in every case.
        break;
    }
    return MaintenanceSchedule::MUTED_COLOR;
}

// The eight digits of a year-month-day date, for the header's node name.
QString digits_of(const QString &date)
{
    // Dropping the two hyphens turns a ten-character date into eight digits. An empty date gives
    // an empty string, leaving only the prefix as the node name.
    QString digits;
    for (const QChar c : date) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

} // namespace

MaintenanceSchedule::MaintenanceSchedule(Context context, QWidget *parent)
    : Layer(LAYER, parent),
      clock_(context.clock),
      signed_in_(std::move(context.signed_in)),
      user_(std::move(context.user)),
      role_of_(std::move(context.role)),
      make_cache_(std::move(context.slot_cache)),
      route_(context.api)
{
    setObjectName(QString::fromLatin1(NAME));
    set_input(Input::Block);
    // It takes the keys while shown, keeps Tab among its own controls, and back returns to the
    // overlay.
    hold_keys([this] { emit back_requested(); });
    // build comes first, so the layer is complete before anything can show it. hide then records
    // an explicit hidden state, and setVisible refuses to show the layer until show_screen sets
    // wanted_visible_.
    build();
    hide();
}

void MaintenanceSchedule::build()
{
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("MaintenanceScheduleRoot"));
    UIKit::apply_theme(root);
    new ParentFill(root);
    auto *dim = new ScheduleDim(root);
    new ParentFill(dim);

    auto *stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    const int edge = UIKit::px(14);
    QWidget *area = SafeArea::margin_container(QMargins(edge, edge, edge, edge));
    area->setObjectName(QStringLiteral("MaintenanceScheduleSafeArea"));
    stack->addWidget(area);
    // Puts the background at the bottom of the stacking order, so the content is painted over it
    // and gets presses first.
    dim->lower();
    // The cast is unchecked: it relies on margin_container giving its widget a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(area->layout());
    column->setSpacing(UIKit::px(10));

    auto *header = new KitPanel(box(CARD_COLOR, CARD_BORDER_COLOR, 16, QMargins(16, 12, 16, 12)));
    header->setObjectName(QStringLiteral("MaintenanceScheduleHeader"));
    // The header may not grow taller than its size hint, so the spare height goes to the scroll
    // area, added below with a stretch of 1.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    header->column()->setSpacing(UIKit::px(6));
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(UIKit::px(8));
    title_ = text_label(TITLE_TEXT, 17, TEXT_COLOR, "MaintenanceScheduleTitle");
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(title_, 1);
    back_ = MaintenanceLook::button(BACK_TEXT, 15, 44);
    back_->setObjectName(QStringLiteral("MaintenanceScheduleBack"));
    back_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    MaintenanceLook::set_text_only(back_, ACCENT_COLOR);
    top->addWidget(back_, 0, Qt::AlignVCenter);
    connect(back_, &QPushButton::clicked, this, &MaintenanceSchedule::back_requested);
    header->column()->addLayout(top);
    header->column()->addWidget(text_label(SUBTITLE_TEXT, 12, MUTED_COLOR, "MaintenanceScheduleSubtitle"));

    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("MaintenanceScheduleChips"));
    auto *chip_row = new QHBoxLayout(chips);
    chip_row->setContentsMargins(0, 0, 0, 0);
    chip_row->setSpacing(UIKit::px(6));
    auto *chip = new KitPanel(box(KitColor::at_opacity(WARNING_COLOR, 0.12), KitColor::at_opacity(WARNING_COLOR, 0.55),
                                  8, QMargins(8, 3, 8, 3)));
    chip->setObjectName(QStringLiteral("MaintenanceScheduleOfflineChip"));
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    chip_text_ = text_label(OFFLINE_TEXT, 11, WARNING_COLOR, "MaintenanceScheduleOfflineText");
    chip_text_->setWordWrap(false);
    chip->column()->addWidget(chip_text_);
    chip_row->addWidget(chip);
    chip_row->addStretch(1);
    // An explicit hide keeps the chip hidden when its parents are shown; only update_chip brings
    // it out.
    chip->hide();
    chip_ = chip;
    header->column()->addWidget(chips);
    column->addWidget(header);

    QScrollArea *scroll = UIKit::scroll();
    scroll->setObjectName(QStringLiteral("MaintenanceScheduleScroll"));
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("MaintenanceScheduleList"));
    list_column_ = new QVBoxLayout(list);
    list_column_->setContentsMargins(0, 0, 0, 0);
    list_column_->setSpacing(UIKit::px(8));
    // This stretch must stay the last item. It pushes the cards to the top, clear_list stops when
    // it alone is left, and show_card inserts just before it.
    list_column_->addStretch(1);
    scroll->setWidget(list);
    list_ = list;
    column->addWidget(scroll, 1);

    SafeArea::watch_safe_area(root);
    // Has to come after list_column_ is set, because show_card uses that pointer without a check.
    show_loading();
}

void MaintenanceSchedule::setVisible(bool visible)
{
    // Every request to show the layer passes here; while wanted_visible_ is false it becomes a
    // request to hide.
    Layer::setVisible(visible && wanted_visible_);
}

void MaintenanceSchedule::show_screen()
{
    if (!LayerHost::in_tree(this))
        return;
    // Read before the flag changes, so that only the step from hidden to shown takes the focus and
    // starts a load. A repeated call while the screen is open just calls show again.
    const bool was_hidden = !wanted_visible_;
    wanted_visible_ = true;
    // The flag above must already be true, or setVisible would turn this call into a hide.
    show();
    if (was_hidden) {
        setFocus(Qt::OtherFocusReason);
        // The task is not awaited. A QCoro task starts running at once, so the guest card, the
        // saved lessons or the loading card is in place before this call returns, and the rest
        // follows with the reply.
        load();
    }
}

void MaintenanceSchedule::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        // An accepted key is not passed on to the parent widget, so one press gives one back
        // request here.
        event->accept();
        emit back_requested();
        return;
    }
    Layer::keyPressEvent(event);
}

void MaintenanceSchedule::hide_screen()
{
    wanted_visible_ = false;
    hide();
    // The request itself is not cancelled. Its load will find another number when the reply comes
    // and leave without touching the screen.
    ++generation_;
    // Cleared here because the dropped load returns before it reaches its own reset of this flag.
    loading_ = false;
}

QCoro::Task<> MaintenanceSchedule::refresh_now()
{
    // load does not look at wanted_visible_, so this also works on a hidden screen. The task ends
    // as well when a newer load or hide_screen overtakes it, so its end alone does not mean that
    // new lessons arrived.
    co_await load();
}

QString MaintenanceSchedule::today() const
{
    return Rules::day_text(clock_.local_now().date(), 0);
}

QCoro::Task<> MaintenanceSchedule::load()
{
    // Each load takes a new number and keeps its own copy. If load 4 is waiting when load 5
    // starts, the reply to 4 finds generation_ at 5 and is dropped, whichever reply comes first.
    const quint64 generation = ++generation_;
    // Emptied before the user is looked up, so lessons held for an earlier user cannot be drawn
    // for the next one.
    held_ = {};
    offline_ = false;
    clear_list();

    // An unset signed_in hook counts as signed out. The answer is kept in signed_in_now_, so
    // render goes by the state at the start of the load.
    signed_in_now_ = signed_in_ && signed_in_();
    if (!signed_in_now_) {
        role_.clear();
        loading_ = false;
        show_guest();
        update_chip();
        co_return;
    }
    const QJsonObject user = user_ ? user_() : QJsonObject();
    user_id_ = SlotRecords::text_of(user.value(QStringLiteral("id"))).trimmed();
    role_ = role_of_ ? role_of_() : QString();

    if (!cache_ && make_cache_)
        cache_ = make_cache_();
    // Without an id there is no owner to check the saved lessons against.
    const bool use_cache = cache_ && !user_id_.isEmpty();
    // The cache handle outlives a single load while the user may change, so the owner is bound
    // again each time, before any snapshot is read.
    if (use_cache)
        cache_->bind_owner(user_id_);

    loading_ = true;
    if (use_cache) {
        const QJsonArray saved = cache_->load_snapshot();
        if (!saved.isEmpty()) {
            held_ = cache_->merge_local(saved);
            // Saved lessons count as offline data until the server answers, so is_loading and
            // is_offline can both be true during the wait.
            offline_ = true;
        }
    }
    if (held_.isEmpty())
        show_loading();
    else
        render();
    update_chip();

    const ApiClient *api = route_.client();
    // The request is skipped only when a finished health check found the server down and there is
    // a snapshot to show. With no check yet, or with no snapshot, the server is still asked.
    if (use_cache && cache_->has_snapshot() && api && api->health_checked() && !api->health_online()) {
        loading_ = false;
        offline_ = true;
        // Needed even though the list may be drawn already: if held_ is empty, the loading card is
        // still up and has to give way to the empty one.
        render();
        update_chip();
        co_return;
    }

    // Both ends of the range come from one reading of the clock, so midnight cannot fall between
    // them.
    const QDate day = clock_.local_now().date();
    ApiCall call = SlotsApi::list_call(Rules::day_text(day, 0), Rules::day_text(day, DAYS_AHEAD));
    // Only a student's request is narrowed on the server. For every role, render still passes the
    // answer through visible_lessons.
    if (viewer().is_student())
        call.query.append({QStringLiteral("mine"), true});
    // The screen may be destroyed during the wait. The pointer is therefore tested before
    // generation_, which is a member and could not be read after that.
    QPointer<MaintenanceSchedule> self(this);
    // The route copies the hook: one replaced while this reply is on its way does not answer it.
    const ApiOutcome outcome = co_await route_.send(ApiCall::get(call.path, call.query));
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    if (outcome.ok) {
        // The server's answer replaces the saved lessons instead of being merged with them, so a
        // lesson missing from the answer disappears from the plan.
        held_ = Rules::lessons_of(outcome.data);
        offline_ = false;
    } else {
        // held_ is left as it was, so saved lessons stay on the screen. If there were none, the
        // user sees the empty card together with the offline chip.
        offline_ = true;
    }
    render();
    update_chip();
}

void MaintenanceSchedule::clear_list()
{
    if (!list_column_)
        return;
    // Everything but the closing stretch. Taken out of the tree at once, so the inspection
    // and the next render never see it, and freed once any press that led here has ended.
    while (list_column_->count() > 1) {
        // takeAt hands the item over to the caller, and a layout item does not own its widget, so
        // the two are freed separately. With three cards and the stretch, the count goes from 4 to
        // 1 and the loop ends.
        QLayoutItem *item = list_column_->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

void MaintenanceSchedule::show_card(QWidget *card)
{
    // With two cards and the stretch the count is 3, so the new card goes in at index 2, after the
    // cards and before the stretch. The layout gives the card to the list widget, which then owns
    // it.
    list_column_->insertWidget(list_column_->count() - 1, card);
}

void MaintenanceSchedule::show_loading()
{
    clear_list();
    auto *card = new KitPanel(row_style());
    card->setObjectName(QStringLiteral("MaintenanceScheduleLoading"));
    // Presses and drags on the card go to the list behind it. The guest card must not have this
    // attribute, since it would also cut off its login button.
    card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    card->column()->addWidget(
        text_label(LOADING_TEXT, 14, MUTED_COLOR, "MaintenanceScheduleLoadingText", Qt::AlignCenter));
    show_card(card);
}

void MaintenanceSchedule::show_guest()
{
    clear_list();
    auto *card = new KitPanel(row_style());
    card->setObjectName(QStringLiteral("MaintenanceScheduleGuest"));
    card->column()->setSpacing(UIKit::px(10));
    card->column()->addWidget(text_label(GUEST_TEXT, 15, TEXT_COLOR, "MaintenanceScheduleGuestText", Qt::AlignCenter));
    card->column()->addWidget(
        text_label(GUEST_HINT_TEXT, 12, MUTED_COLOR, "MaintenanceScheduleGuestHint", Qt::AlignCenter));
    KitButton *login = MaintenanceLook::button(LOGIN_TEXT, 15, 48);
    login->setObjectName(QStringLiteral("MaintenanceScheduleLogin"));
    MaintenanceLook::set_primary(login, ACCENT_COLOR, ON_ACCENT_COLOR);
    // The signal is passed straight on; the screen neither hides nor reloads itself, which is left
    // to whoever listens.
    connect(login, &QPushButton::clicked, this, &MaintenanceSchedule::login_requested);
    card->column()->addWidget(login);
    show_card(card);
}

void MaintenanceSchedule::render()
{
    // Draws from held_ and the stored user state without asking the server, and rebuilds the whole
    // list each time. The offline chip is not updated here, so load calls update_chip separately.
    clear_list();
    if (!signed_in_now_) {
        show_guest();
        return;
    }
    // Read again on each render, so the range and the header for tomorrow follow the current date,
    // not the date of the request.
    const QDate day = clock_.local_now().date();
    const QString first = Rules::day_text(day, 0);
    const QString tomorrow = Rules::day_text(day, 1);
    const QList<QJsonObject> lessons = Rules::visible_lessons(held_, first, Rules::day_text(day, DAYS_AHEAD), viewer());
    if (lessons.isEmpty()) {
        auto *card = new KitPanel(row_style());
        card->setObjectName(QStringLiteral("MaintenanceScheduleEmpty"));
        card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        card->column()->setSpacing(UIKit::px(6));
        card->column()->addWidget(
            text_label(EMPTY_TEXT, 15, TEXT_COLOR, "MaintenanceScheduleEmptyText", Qt::AlignCenter));
        card->column()->addWidget(
            text_label(EMPTY_HINT_TEXT, 12, MUTED_COLOR, "MaintenanceScheduleEmptyHint", Qt::AlignCenter));
        show_card(card);
        return;
    }
    // The lessons come ordered by date and time, so each date's group is one run.
    const MaintenanceScheduleRules::Viewer who = viewer();
    QString date_shown;
    int number = 0;
    for (const QJsonObject &lesson : lessons) {
        const QString date = SlotRecords::trimmed_field(lesson, QStringLiteral("date"));
        // The test for 0 gives the first lesson a header even when its date is empty and so equals
        // the initial date_shown. If three lessons fall on days A, A and B, headers appear before
        // the first and the third.
        if (number == 0 || date != date_shown) {
            date_shown = date;
            QLabel *header = text_label(Rules::date_header(date, first, tomorrow), 13, ACCENT_COLOR, "");
            header->setObjectName(QString::fromLatin1(kDatePrefix) + digits_of(date));
            header->setMinimumHeight(UIKit::px(30));
            show_card(header);
        }
        ++number;
        auto *row = new KitPanel(row_style());
        // Numbers run from 1 through the whole list and do not restart with each date.
        row->setObjectName(QString::fromLatin1(kRowPrefix) + QString::number(number));
        row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(UIKit::px(10));
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(UIKit::px(2));
        texts->addWidget(text_label(Rules::row_text(lesson, who), 15, TEXT_COLOR, "MaintenanceScheduleRowText"));
        const QString caption = Rules::row_caption(lesson, who);
        if (!caption.isEmpty())
            texts->addWidget(text_label(caption, 11, MUTED_COLOR, "MaintenanceScheduleRowCaption"));
        line->addLayout(texts, 1);
        const Rules::StatusLook status =
            Rules::status_look(SlotRecords::trimmed_field(lesson, QStringLiteral("status")));
        QLabel *word = text_label(status.word, 12, tone_colour(status.tone), "MaintenanceScheduleStatus",
                                  Qt::AlignRight | Qt::AlignVCenter);
        // A status word split over two lines reads as two words; the person's name wraps instead.
        word->setWordWrap(false);
        // The size hint becomes the smallest width, so the layout cannot squeeze the word; the
        // text column, which has the stretch, gives way.
        word->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        line->addWidget(word, 0, Qt::AlignVCenter);
        row->column()->addLayout(line);
        show_card(row);
    }
}

void MaintenanceSchedule::update_chip()
{
    // load has to call this after it changes offline_, because nothing else brings the chip in
    // line with the flag.
    if (chip_)
        chip_->setVisible(offline_);
}

QString MaintenanceSchedule::title_text() const
{
    return title_ ? title_->text() : QString();
}

QString MaintenanceSchedule::back_button_text() const
{
    return back_ ? back_->text() : QString();
}

QString MaintenanceSchedule::offline_text() const
{
    return chip_text_ ? chip_text_->text() : QString();
}

bool MaintenanceSchedule::offline_chip_visible() const
{
    // isHidden tells only the chip's own state, so the answer is right even while the whole screen
    // is hidden, when isVisible would be false.
    return chip_ && !chip_->isHidden();
}

QStringList MaintenanceSchedule::row_texts() const
{
    QStringList texts;
    // Walks the layout, so the texts come in the order shown. The stretch has no widget, and date
    // headers and message cards lack the row prefix, so all of these are passed over.
    for (int i = 0; list_column_ && i < list_column_->count(); ++i) {
        QWidget *row = list_column_->itemAt(i)->widget();
        if (!row || !row->objectName().startsWith(QLatin1String(kRowPrefix)))
            continue;
        if (auto *label = row->findChild<QLabel *>(QStringLiteral("MaintenanceScheduleRowText")))
            texts << label->text();
    }
    return texts;
}

QStringList MaintenanceSchedule::status_texts() const
{
    QStringList texts;
    // The same walk as in row_texts, and render gives each row both labels, so equal positions in
    // the two lists belong to the same lesson.
    for (int i = 0; list_column_ && i < list_column_->count(); ++i) {
        QWidget *row = list_column_->itemAt(i)->widget();
        if (!row || !row->objectName().startsWith(QLatin1String(kRowPrefix)))
            continue;
        if (auto *label = row->findChild<QLabel *>(QStringLiteral("MaintenanceScheduleStatus")))
            texts << label->text();
    }
    return texts;
}

QStringList MaintenanceSchedule::button_texts() const
{
    QStringList texts;
    // Searches the whole tree without regard to visibility: the back button is found, and the
    // login button while the guest card is up. Cards removed by clear_list have no parent any more
    // and are not found.
    for (const KitButton *button : findChildren<KitButton *>())
        texts << button->text();
    return texts;
}

int MaintenanceSchedule::visible_lessons_count() const
{
    const QDate day = clock_.local_now().date();
    // Counted afresh from held_ and today's date, not from the rows drawn, so after midnight it
    // can differ from the list until the next render.
    return int(
        Rules::visible_lessons(held_, Rules::day_text(day, 0), Rules::day_text(day, DAYS_AHEAD), viewer()).size());
}
