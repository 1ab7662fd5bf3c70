/*
 * Lets a user fill in and send an application to a school, then shows the accepted application in
 * place of the form. The card holds one page at a time: _new_page() replaces it, and form_ and
 * school_option_ refer to the current page only. Schools are fetched once and cached for later
 * pages. Both requests are coroutines that can resume after the form or its page is gone, so they
 * check a guarded pointer, and sending also compares page_generation_. While sending_ is set, a
 * second submit and closing are refused.
 */
#include "help/application_form.h"

#include "help/help_tab_rules.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/session.h"
#include "ui/anim.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <memory>

using ApplicationFormRules::Field;

ApplicationForm::ApplicationForm(ApplicationFormContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("ApplicationForm"));
    UIKit::apply_theme(this);
    setFocusPolicy(Qt::StrongFocus);
    new ParentFill(this);

    auto *root = new QVBoxLayout(this);
    const int inset = UIKit::px(8);
    root->setContentsMargins(inset, inset, inset, inset);
    card_ = UIKit::card();
    card_->setObjectName(QStringLiteral("FormCard"));
    // The style is copied and the copy changed, so a box shared with other cards keeps its own
    // margins.
    StyleBox box = *UIKit::card_style(card_);
    box.content_margin = QMargins(12, 12, 12, 12);
    UIKit::set_card_style(card_, std::make_shared<const StyleBox>(box));
    card_->column()->setSpacing(0);
    root->addWidget(card_);

    _show_form();
    // The opener binds a school right after adding the form; a form still unbound then lists
    // the schools.
    QTimer::singleShot(0, this, [this] { _load_schools_into_option(); });
}

// The user and guest state are read through callbacks each time a page is built, so a form kept
// open across a sign-in picks up the new session on its next page. The session has to outlive the
// form. A user who is not logged in counts as a guest.
void ApplicationForm::register_screen(ScreenRegistry &registry)
{
    registry.add(LAYOUT, [](ScreenContext &screen) -> QWidget * {
        Session *session = &screen.services.session();
        return new ApplicationForm({screen.services.api(), [session] { return session->user(); },
                                    [session] { return session->is_guest() || !session->is_logged_in(); }});
    });
}

// Starts afresh for the given school; an object without an id gives a form with a list of schools.
// Clearing sending_ here is needed because the new page makes a pending send drop its reply, and
// that send then leaves the flag alone.
void ApplicationForm::open_form(const QJsonObject &school)
{
    school_id_ = UIKit::text_of(school.value(QStringLiteral("id")));
    school_name_ = UIKit::text_of(school.value(QStringLiteral("name")));
    sending_ = false;
    UIKit::set_busy(card_, false);
    _show_form();
    if (school_id_.isEmpty())
        _load_schools_into_option();
}

// --- pages ---------------------------------------------------------------------------------

QWidget *ApplicationForm::_new_page()
{
    // A reply to an application sent from an earlier page is recognised by this number. If it was
    // 3 at sending and a new page makes it 4, the reply is ignored.
    ++page_generation_;
    // The old page may hold the button being pressed: it is freed after the current event.
    if (page_) {
        // Its focus stays with the form, rather than passing on to a control of the section.
        UIKit::hand_focus_back(page_, this);
        page_->hide();
        page_->setParent(nullptr);
        page_->deleteLater();
    }
    // The handles to the old page's controls are dropped at once. On the success page form_ stays
    // empty, which is what stops _on_submit_pressed() and _show_error() there.
    form_ = {};
    school_option_ = nullptr;
    page_ = UIKit::vbox(10);
    page_->setObjectName(QStringLiteral("FormPage"));
    card_->column()->addWidget(page_);
    KitButton *close = ApplicationFormView::add_header(page_);
    connect(close, &QPushButton::clicked, this, &ApplicationForm::_close);
    return page_;
}

void ApplicationForm::_show_form()
{
    QWidget *page = _new_page();
    const bool guest = context_.guest && context_.guest();
    form_ = ApplicationFormView::add_form(page, guest, !school_id_.isEmpty(), school_name_);
    // Null when the page has no list of schools; the loading code takes that as a sign that there
    // is nothing to fill.
    school_option_ = form_.school_option;

    const QJsonObject user = context_.user ? context_.user() : QJsonObject();
    form_.name->setText(UIKit::text_of(user.value(QStringLiteral("fullName"))));
    form_.phone->setText(UIKit::text_of(user.value(QStringLiteral("phone"))));
    form_.email->setText(UIKit::text_of(user.value(QStringLiteral("email"))));

    connect(form_.cancel, &QPushButton::clicked, this, &ApplicationForm::_close);
    connect(form_.submit, &QPushButton::clicked, this, [this] { _on_submit_pressed(); });
    // Return in any of these three lines submits, just as the button does.
    for (KitLineEdit *edit : {form_.name, form_.phone, form_.email})
        connect(edit, &QLineEdit::returnPressed, this, [this] { _on_submit_pressed(); });
    if (school_option_) {
        connect(school_option_.data(), &QComboBox::activated, this, &ApplicationForm::_choose_school);
        if (schools_loaded_)
            _fill_school_option();
    }
}

void ApplicationForm::_show_success(const ApplicationFormRules::Accepted &accepted)
{
    QWidget *page = _new_page();
    const bool guest = context_.guest && context_.guest();
    const ApplicationFormView::SuccessPage made =
        ApplicationFormView::add_success(page, accepted.id, ApplicationFormRules::status_title(accepted.status), guest);
    // The chosen school stays in school_id_, so the next form is bound to it and opens without
    // asking again.
    connect(made.again, &QPushButton::clicked, this, &ApplicationForm::_show_form);
    connect(made.done, &QPushButton::clicked, this, &ApplicationForm::_close);
}

// --- the school list -----------------------------------------------------------------------

QCoro::Task<> ApplicationForm::_load_schools_into_option()
{
    if (!school_option_)
        co_return;
    if (schools_loaded_) {
        _fill_school_option();
        co_return;
    }
    if (schools_loading_)
        co_return;
    schools_loading_ = true;
    form_.school_spinner->show();
    // The form can be deleted during the wait, so no member may be touched before this pointer is
    // tested.
    QPointer<ApplicationForm> self(this);
    const QString path = QStringLiteral("/schools");
    const ApiOutcome outcome = co_await context_.api.get_json(path);
    if (!self)
        co_return;
    // Cleared before the page is checked, so that a later page with a list can start a new
    // request.
    schools_loading_ = false;
    if (!school_option_)
        co_return;
    form_.school_spinner->hide();
    // A failure leaves schools_loaded_ false, so the next form that needs the list asks the server
    // again.
    if (!outcome.ok) {
        const QString message = outcome.error.message.trimmed();
        _show_error(message.isEmpty() ? QStringLiteral("Не удалось загрузить список автошкол.") : message);
        co_return;
    }
    schools_cache_ = HelpTabRules::schools_of(outcome.data);
    schools_loaded_ = true;
    _fill_school_option();
}

void ApplicationForm::_fill_school_option()
{
    if (!school_option_)
        return;
    form_.school_spinner->hide();
    school_option_->clear();
    // Items go in the order of schools_cache_, because _choose_school() uses the item's index to
    // look up the cache.
    for (const QJsonValue &entry : schools_cache_) {
        const HelpTabRules::School school = HelpTabRules::read_school(entry.toObject());
        school_option_->addItem(school.name, school.id);
    }
    // The placeholder has no school behind it, so the list is disabled and school_id_ is left as
    // it was.
    if (schools_cache_.isEmpty()) {
        school_option_->addItem(QStringLiteral("Автошколы не найдены"));
        school_option_->setEnabled(false);
        return;
    }
    school_option_->setEnabled(true);
    school_option_->setCurrentIndex(0);
    // activated() is emitted for a user's choice and not for setCurrentIndex(), so the first
    // school has to be recorded by hand. Without this, an untouched list would show a school while
    // school_id_ stayed empty.
    _choose_school(0);
}

void ApplicationForm::_choose_school(int index)
{
    if (index < 0 || index >= schools_cache_.size())
        return;
    const HelpTabRules::School school = HelpTabRules::read_school(schools_cache_.at(index).toObject());
    school_id_ = school.id;
    school_name_ = school.name;
}

// --- sending -------------------------------------------------------------------------------

ApplicationFormRules::Entries ApplicationForm::_entries() const
{
    ApplicationFormRules::Entries entries;
    // Taken from the member and not from the list, so it also works for a form opened for a given
    // school.
    entries.school_id = school_id_;
    entries.name = form_.name->text();
    entries.phone = form_.phone->text();
    entries.email = form_.email->text();
    entries.category = form_.category->currentText();
    entries.comment = form_.comment->toPlainText();
    entries.consent = form_.consent->isChecked();
    return entries;
}

// Gives the control to mark for a failed check. The result can be null: Field::None has no
// control, and a form bound to a school has no list.
QWidget *ApplicationForm::_control_of(Field field) const
{
    switch (field) {
    case Field::School:
        return form_.school_option;
    case Field::Name:
        return form_.name;
    case Field::Phone:
        return form_.phone;
    case Field::Email:
        return form_.email;
    case Field::Consent:
        return form_.consent;
    case Field::None:
        break;
    }
    return nullptr;
}

// Checks the entries, sends them and shows either the success page or an error on the same page.
// Marks from the previous attempt are cleared first, so only the field that fails now is red.
QCoro::Task<> ApplicationForm::_on_submit_pressed()
{
    if (sending_ || !form_.submit)
        co_return;
    UIKit::clear_invalid({form_.school_option, form_.name, form_.phone, form_.email, form_.consent});
    _mark_consent_caption(false);
    const ApplicationFormRules::Entries entries = _entries();
    const ApplicationFormRules::Verdict verdict = ApplicationFormRules::validate(entries);
    if (!verdict.ok()) {
        if (QWidget *control = _control_of(verdict.field)) {
            UIKit::invalid(control);
            Anim::shake(control);
        }
        if (verdict.field == Field::Consent)
            _mark_consent_caption(true);
        _show_error(verdict.message);
        co_return;
    }

    // Set before the wait, since Return in a line edit can still call this method when the button
    // is disabled.
    sending_ = true;
    // The overlay takes the focus first: a focused button that is disabled hands its focus on
    // along the window's chain, to a control of the section under the form where a Space would
    // act. The focus comes back to where it was if the application is refused.
    const QPointer<QWidget> focus_before = QApplication::focusWidget();
    UIKit::set_busy(card_, true, QStringLiteral("Отправляем заявку…"));
    form_.submit->setEnabled(false);
    _show_error(QString());
    const int generation = page_generation_;
    QPointer<ApplicationForm> self(this);
    const QString path = QStringLiteral("/applications");
    const QJsonObject body = ApplicationFormRules::request_body(entries);
    const ApiOutcome outcome = co_await context_.api.post_json(path, body);
    // When the page has changed, the reply is dropped whole: submitted() is not emitted, and the
    // flags and controls now belong to the newer page.
    if (!self || generation != page_generation_)
        co_return;
    sending_ = false;
    UIKit::set_busy(card_, false);
    // Enabled before the focus is restored, because the button may be the control that had it and
    // a disabled widget is passed over below.
    form_.submit->setEnabled(true);
    if (!outcome.ok) {
        // Focus returns only to a control that still exists inside this form, so a widget
        // elsewhere in the window does not receive it.
        if (focus_before && isAncestorOf(focus_before) && focus_before->isEnabled())
            focus_before->setFocus(Qt::OtherFocusReason);
        _show_error(ApplicationFormRules::server_error_text(outcome.error.code, outcome.error.stated_message()));
        co_return;
    }
    const ApplicationFormRules::Accepted accepted = ApplicationFormRules::read_reply(outcome.data);
    // This clears form_, so the entries and controls of the sent form are no longer reachable from
    // here on.
    _show_success(accepted);
    emit submitted(accepted.id);
}

void ApplicationForm::_mark_consent_caption(bool invalid)
{
    // The box's caption stands beside it, so the invalid mark's red text is given to it here.
    QPalette palette = form_.consent_caption->palette();
    palette.setColor(QPalette::WindowText, invalid ? UIKit::DANGER : UIKit::TEXT);
    form_.consent_caption->setPalette(palette);
}

// An empty text hides the line; other text shows it with a shake. Failures to load the schools,
// entries that fail the checks and refusals by the server all end up here.
void ApplicationForm::_show_error(const QString &text)
{
    if (!form_.error)
        return;
    form_.error->setText(text);
    form_.error->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    Anim::shake(form_.error);
    // The line sits below the entries, out of view while the upper fields are typed in at a
    // large scale; it is brought in once the layout has made room for its wrapped lines.
    UIKit::scroll_into_view(form_.scroll, form_.error, this);
}

// Only announces the wish to close; the form neither hides nor deletes itself here. During sending
// the request is ignored, so the reply still finds its page.
void ApplicationForm::_close()
{
    if (sending_)
        return;
    emit closed();
}

// --- frame ---------------------------------------------------------------------------------

void ApplicationForm::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QColor backdrop = UIKit::BG;
    // At 93 percent opacity the section below shows through faintly.
    backdrop.setAlphaF(0.93);
    painter.fillRect(rect(), backdrop);
}

void ApplicationForm::mousePressEvent(QMouseEvent *event)
{
    // Presses on the backdrop stay here instead of reaching the section below.
    event->accept();
}

void ApplicationForm::keyPressEvent(QKeyEvent *event)
{
    // Alt has to be the only modifier: Ctrl+Alt+Left goes on to the base class.
    const bool alt_left = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || alt_left) {
        // Accepted even when _close() does nothing during sending, so the key does not travel on
        // to the parent widget.
        event->accept();
        _close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tab and Shift+Tab are first kept within the form; the default handling is used only if that
// finds no move to make.
bool ApplicationForm::focusNextPrevChild(bool next)
{
    return UIKit::focus_next_within(this, next) || QWidget::focusNextPrevChild(next);
}
