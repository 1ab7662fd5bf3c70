/*
 * Runs the help section as one widget whose scroll area shows one column at a time: a loading
 * skeleton, the school list, a load error or one school's page. A load asks the API for the
 * schools and keeps the records in schools_, from which the list is drawn. A card hands its record
 * on to the school's page, and the page hands it to the application form. Each view is built
 * afresh and the last one dropped, so the code around a switch also decides where the keyboard
 * focus goes.
 */
#include "help/help_tab.h"

#include "app/main_window.h"
#include "app/navigator.h"
#include "help/application_form.h"
#include "platform/clock.h"
#include "platform/system_services.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QTouchEvent>
#include <QUrl>

namespace {

// build_frame writes the same words into the title; _show_list puts them back after a school's
// page has shown the school's name there.
const QString kTitle = QStringLiteral("Помощь и рекомендации");
// Names of the dynamic properties that _show_list sets on a card and eventFilter reads back.
const char *kTapKey = "help_tap_key";
const char *kRecord = "help_school";

} // namespace

// The frame is built once; after that only the column in its scroll area is replaced. The timer
// has this as its context, so a section destroyed before the event loop runs gets no call. If a
// show event starts the load first, the timer's call finds loading_ set and returns.
HelpTab::HelpTab(HelpContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("HelpTab"));
    UIKit::apply_theme(this);
    frame_ = HelpTabView::build_frame(this);
    content_ = HelpTabView::replace_content(frame_.scroll);
    connect(frame_.refresh, &QPushButton::clicked, this, [this] { _load_schools(); });
    connect(frame_.tickets, &QPushButton::clicked, this, &HelpTab::open_tickets_requested);
    // The list is asked for as soon as the shell has made its sections, shown or not.
    QTimer::singleShot(0, this, [this] { _load_schools(); });
}

void HelpTab::register_screen(ScreenRegistry &registry)
{
    // The lambdas keep references and pointers to the shell's objects, so those must outlive the
    // section. The session is asked for its user on each call, which lets a later list follow a
    // change of user.
    registry.add(Config::scene_for_tab(QStringLiteral("help")), [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        Navigator *navigator = &screen.navigator;
        MainWindow *window = &screen.window;
        ToastSink *toasts = &screen.toasts;
        Session *session = &services.session();
        HelpContext context{services.api(), services.system(), services.clock(), [session] { return session->user(); },
                            [&services, navigator, window, toasts]() -> ApplicationForm * {
                                ScreenContext inner{services, *navigator, *window, *toasts};
                                QWidget *made = navigator->registry().create(ApplicationForm::LAYOUT, inner);
                                auto *form = qobject_cast<ApplicationForm *>(made);
                                // Null here means that the registry made nothing or made another
                                // kind of widget. The delete frees the second and does nothing for
                                // the first, so the caller has one result to test.
                                if (!form)
                                    delete made;
                                return form;
                            }};
        return new HelpTab(std::move(context));
    });
}

// --- loading -------------------------------------------------------------------------------

QCoro::Task<> HelpTab::_load_schools()
{
    // The timer, the refresh and retry buttons and the visibility events can all ask for a load;
    // with two at once, the later reply would redraw the view over the earlier one.
    if (loading_)
        co_return;
    loading_ = true;
    _set_status(QStringLiteral("Загрузка автошкол…"), false, true);
    _show_loading();
    // The section can be destroyed while the reply is awaited. This pointer lives in the
    // coroutine's frame, not in the section, so it can still be tested before a member is touched.
    QPointer<HelpTab> self(this);
    const QString path = QStringLiteral("/schools");
    const ApiOutcome outcome = co_await context_.api.get_json(path);
    if (!self)
        co_return;
    loading_ = false;
    // A failure leaves schools_ as it was. _visibility_changed goes by that array, so it asks
    // again by itself only while no schools are held.
    if (!outcome.ok) {
        _set_status(HelpTabRules::error_text(outcome.error.code, outcome.error.stated_message()), true, false);
        _show_list_error();
        co_return;
    }
    schools_ = HelpTabRules::schools_of(outcome.data);
    _set_status(QString(), false, false);
    _show_list();
}

// An error wins over loading: with both set, the spinner stays hidden. The text stands until the
// next call.
void HelpTab::_set_status(const QString &text, bool error, bool loading)
{
    frame_.status->setText(text);
    UIKit::set_text_color(frame_.status, error ? UIKit::DANGER : UIKit::MUTED);
    frame_.status->setProperty("status_error", error);
    frame_.status_spinner->setVisible(loading && !error);
}

// --- views ---------------------------------------------------------------------------------

void HelpTab::_show_loading()
{
    // A refresh pressed on a school's page ends that page: the back keys go to the shell from here
    // on, and a load that succeeds shows the list.
    school_shown_ = false;
    content_ = HelpTabView::replace_content(frame_.scroll);
    QWidget *rows = UIKit::skeleton_list(3, 96);
    rows->setObjectName(QStringLiteral("HelpSkeleton"));
    UIKit::box_layout(content_)->addWidget(rows);
    UIKit::box_layout(content_)->addStretch(1);
}

void HelpTab::_show_list()
{
    school_shown_ = false;
    content_ = HelpTabView::replace_content(frame_.scroll);
    frame_.title->setText(kTitle);
    QBoxLayout *column = UIKit::box_layout(content_);
    column->addWidget(UIKit::wrapped_muted(
        QStringLiteral("Выберите автошколу, чтобы посмотреть контакты, памятку документов и подать заявку."), 14));
    if (schools_.isEmpty()) {
        QWidget *empty = UIKit::empty_state(QStringLiteral("○"), QStringLiteral("Автошколы пока не добавлены"),
                                            QStringLiteral("Список появится, когда автошколы появятся на сервере"));
        empty->setObjectName(QStringLiteral("HelpEmpty"));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    // An empty id marks no card; without that test, a user with no school would match a school
    // whose id is empty too.
    const QString own_id = _own_school_id();
    for (qsizetype i = 0; i < schools_.size(); ++i) {
        const QJsonObject record = schools_.at(i).toObject();
        const HelpTabRules::School school = HelpTabRules::read_school(record);
        const HelpTabView::Card card = HelpTabView::school_card(school, !own_id.isEmpty() && own_id == school.id);
        // The prefix keeps the key from being empty even when the id is, and eventFilter skips
        // widgets with an empty key.
        card.card->setProperty(kTapKey, QStringLiteral("school:%1").arg(school.id));
        card.card->setProperty(kRecord, record);
        card.card->installEventFilter(this);
        connect(card.more, &QPushButton::clicked, this, [this, record] { _show_school(record); });
        column->addWidget(card.card);
        // Cards come in 0.05 apart up to a cap, so a long list does not trail: index 3 waits 0.15,
        // index 8 and those after it 0.4.
        UIKit::animate_in(card.card, std::min(0.05 * double(i), 0.4));
    }
    column->addStretch(1);
}

void HelpTab::_show_list_error()
{
    school_shown_ = false;
    content_ = HelpTabView::replace_content(frame_.scroll);
    QBoxLayout *column = UIKit::box_layout(content_);
    QWidget *error = UIKit::empty_state(QStringLiteral("!"), QStringLiteral("Не удалось загрузить список автошкол"),
                                        QStringLiteral("Проверьте соединение с сервером и повторите"), UIKit::DANGER);
    error->setObjectName(QStringLiteral("HelpListError"));
    column->addWidget(error);
    KitButton *retry = UIKit::button(QStringLiteral("Повторить"), true);
    retry->setObjectName(QStringLiteral("HelpRetryButton"));
    // The load replaces the column this button sits in during the button's own click, which works
    // because replace_content puts the deletion off.
    connect(retry, &QPushButton::clicked, this, [this] { _load_schools(); });
    column->addWidget(retry);
    column->addStretch(1);
}

// The record can be a reference into the lambda of the pressed card's button. It stays valid
// through this call because the old column is deleted later, not here; the apply button's lambda
// takes its own copy.
void HelpTab::_show_school(const QJsonObject &record)
{
    const HelpTabRules::School school = HelpTabRules::read_school(record);
    // The card pressed goes with the list, and its focus would pass along the window to what
    // follows (the launcher), which would take the back keys meant for this page: the section
    // holds them, so Escape comes back to the list.
    QWidget *focus = QApplication::focusWidget();
    if (focus && content_ && content_->isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
    content_ = HelpTabView::replace_content(frame_.scroll);
    school_shown_ = true;
    school_shown_id_ = school.id;
    frame_.title->setText(school.name);
    QBoxLayout *column = UIKit::box_layout(content_);

    KitButton *back = UIKit::button(QStringLiteral("‹ К списку"));
    back->setObjectName(QStringLiteral("HelpBackButton"));
    back->setMinimumHeight(UIKit::px(40));
    connect(back, &QPushButton::clicked, this, &HelpTab::_back_to_list);
    column->addWidget(back);

    KitPanel *info = HelpTabView::info_card(school);
    KitPanel *documents = HelpTabView::memo_card(QStringLiteral("Что взять с собой"), HelpTabRules::DOCUMENTS());
    documents->setObjectName(QStringLiteral("DocumentsCard"));
    KitPanel *advice = HelpTabView::memo_card(QStringLiteral("Рекомендации"), HelpTabRules::RECOMMENDATIONS());
    advice->setObjectName(QStringLiteral("RecommendationsCard"));

    KitButton *call = UIKit::button(QStringLiteral("Позвонить"), true);
    call->setObjectName(QStringLiteral("HelpCallButton"));
    KitButton *apply = UIKit::button(QStringLiteral("Подать заявку"));
    apply->setObjectName(QStringLiteral("HelpApplyButton"));
    auto *buttons = new ButtonPair(call, apply, 44);
    apply_ = apply;
    const QString phone = school.phone;
    connect(call, &QPushButton::clicked, this, [this, phone] { _on_call_pressed(phone); });
    connect(apply, &QPushButton::clicked, this, [this, record] { _on_apply_pressed(record); });

    const std::pair<QWidget *, double> blocks[] = {{info, 0.0}, {documents, 0.06}, {advice, 0.12}, {buttons, 0.18}};
    for (const auto &[block, delay] : blocks) {
        column->addWidget(block);
        UIKit::animate_in(block, delay);
    }
    column->addStretch(1);
    frame_.scroll->verticalScrollBar()->setValue(0);
}

void HelpTab::_back_to_list()
{
    // Asked before _show_list, which takes the old column out of the section. Focus that is
    // elsewhere, as on the refresh button in the header, is left alone.
    QWidget *focus = QApplication::focusWidget();
    const bool focus_here = focus && (focus == this || (content_ && content_->isAncestorOf(focus)));
    const QString left = school_shown_id_;
    _show_list();
    if (!focus_here)
        return;
    // The page's controls go with it, and their focus would pass on along the window to the
    // next control, "Билеты ПДД" among them: it lands on the school the user came back from.
    const QList<KitPanel *> cards = content_->findChildren<KitPanel *>(QStringLiteral("SchoolCard"));
    // If two schools share an id, the first card found gets the focus; if no card has the id, no
    // focus is set.
    for (KitPanel *card : cards) {
        if (card->property("school_id").toString() != left)
            continue;
        // The new list is shown once its layout has run: a hidden button takes no focus.
        if (auto *more = card->findChild<QPushButton *>(QStringLiteral("SchoolMoreButton")))
            QTimer::singleShot(0, more, [more] { more->setFocus(Qt::OtherFocusReason); });
        return;
    }
}

// --- actions -------------------------------------------------------------------------------

void HelpTab::_on_call_pressed(const QString &phone)
{
    // The dialer gets the bare number, while the message after a failed open shows the phone as
    // the school wrote it: "+7 (12) 34" is opened as "tel:+71234".
    const QString number = HelpTabRules::dial_number(phone);
    if (number.isEmpty()) {
        _set_status(QStringLiteral("У этой школы не указан телефон."), true, false);
        return;
    }
    if (!context_.system.open_url(QUrl(QStringLiteral("tel:") + number)))
        _set_status(QStringLiteral("Не удалось открыть звонилку. Номер: %1").arg(phone.trimmed()), true, false);
}

void HelpTab::_on_apply_pressed(const QJsonObject &record)
{
    // An unset std::function throws when called, hence the test. The new form is made before the
    // old one is closed, so a form already open stays when no new one can be made.
    ApplicationForm *form = context_.create_form ? context_.create_form() : nullptr;
    if (!form) {
        _set_status(QStringLiteral("Модуль заявки недоступен."), true, false);
        return;
    }
    _close_form();
    form_ = form;
    // setParent hides a widget, so show has to come after it.
    form->setParent(this);
    form->raise();
    form->show();
    UIKit::animate_in(form);
    form->open_form(record);
    connect(form, &ApplicationForm::closed, this, &HelpTab::_close_form);
    // The keys go to the form: left on the button under it, Space would make another form over
    // this one, and the back keys would pass the form by to the section and the shell.
    form->setFocus(Qt::PopupFocusReason);
}

void HelpTab::_close_form()
{
    if (!form_)
        return;
    ApplicationForm *form = form_;
    // Cleared first, so that a second closed signal during the steps below finds nothing to do.
    form_ = nullptr;
    // The page's button when it is still there, else the section, whose back keys still work.
    QWidget *back = apply_ && apply_->isVisibleTo(this) ? apply_.data() : static_cast<QWidget *>(this);
    // The focus is handed over while the form is still visible, since Qt moves it along the focus
    // chain by itself when a focused widget is hidden. The deletion waits for the event loop
    // because this can run inside the form's own signal.
    UIKit::hand_focus_back(form, back);
    form->hide();
    form->deleteLater();
}

// --- visibility and taps -------------------------------------------------------------------

bool HelpTab::_is_current_page() const
{
    // With no QStackedWidget as direct parent there are no sibling pages to tell apart, so the
    // section counts as current.
    const auto *stack = qobject_cast<const QStackedWidget *>(parentWidget());
    return !stack || stack->currentWidget() == this;
}

void HelpTab::_visibility_changed()
{
    // Another section taking the page does not count; the shell opening or leaving this one does.
    if (_is_current_page() && schools_.isEmpty() && !loading_)
        _load_schools();
}

void HelpTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised or restored,
    // and start no load.
    if (!event->spontaneous())
        _visibility_changed();
}

void HelpTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        _visibility_changed();
}

// Turns a press and a release on a card into a tap. Nothing is consumed: each path ends in the
// base class, so the card still gets its events.
bool HelpTab::eventFilter(QObject *watched, QEvent *event)
{
    const QString key = watched->property(kTapKey).toString();
    if (key.isEmpty())
        return QWidget::eventFilter(watched, event);
    QPointF position;
    bool press = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return QWidget::eventFilter(watched, event);
        // Global, because the card moves with the list under the finger: in the card's own
        // coordinates a scroll drag would look like a finger held still, and so like a tap.
        position = mouse->globalPosition();
        press = event->type() == QEvent::MouseButtonPress;
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            return QWidget::eventFilter(watched, event);
        position = touch->points().first().globalPosition();
        press = event->type() == QEvent::TouchBegin;
        break;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
    const qint64 now = context_.clock.monotonic_ms();
    if (press) {
        taps_.press(key, position, now);
    } else if (taps_.release(key, position, now)) {
        // The card itself is freed only after this event, with the list it belongs to.
        _show_school(watched->property(kRecord).toJsonObject());
    }
    return QWidget::eventFilter(watched, event);
}

void HelpTab::keyPressEvent(QKeyEvent *event)
{
    // Back from a school's page is its "‹ К списку"; on the list the key is the shell's, which
    // closes the section. The form above handles its own keys.
    if (school_shown_ && !form_ && UIKit::is_back_key(event)) {
        event->accept();
        _back_to_list();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString HelpTab::_own_school_id() const
{
    if (!context_.user)
        return {};
    return UIKit::text_of(context_.user().value(QStringLiteral("schoolId")));
}
