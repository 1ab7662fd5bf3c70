/*
 * Builds the widgets of the form page and of the success page into the column of a page the caller
 * supplies. Each builder appends to that column and hands back pointers to the controls the caller
 * has to fill, read or connect; no signals are connected here. The widgets belong to the page
 * through Qt's parent chain, so the returned pointers are valid only as long as the page lives.
 * Object names are set along the way, so controls can also be looked up by name.
 */
#include "help/application_form_view.h"

#include "help/application_form_rules.h"
#include "help/help_tab_view.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

namespace ApplicationFormView {

namespace {

// The heading of the school's block and the word before its name.
const QString kSchoolCaption = QStringLiteral("Revudured");

const QString kConsent = QStringLiteral("Согласен на обработку персональных данных*");

// A wrapping caption that toggles its check box when pressed, as the box's own caption would.
class ToggleCaption : public QLabel {
public:
    // Keeps a plain pointer to the box and does not own it, so the box has to exist first and live
    // as long as the caption can receive mouse events. In add_form both sit in the same row and go
    // together.
    ToggleCaption(const QString &text, QCheckBox *box) : box_(box)
    {
        setText(text);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(UIKit::font(UIKit::BODY_FONT_SIZE));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release may come from outside the caption when the pointer slid off while pressed;
        // the rect() test then drops it, so a press can be called off. toggle() emits toggled but
        // not clicked, so code that watches the consent has to listen to toggled.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && box_->isEnabled())
            box_->toggle();
    }
    // An ignored press would travel on to the parent widgets; accepting it ends it here, and the
    // box changes only on release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    QCheckBox *box_;
};

// Returns the widget with its own type, so a control can be created, named and stored in one
// expression without a cast.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The caption is a separate label above the control, and nothing ties the two together beyond
// their order in the column.
void add_field(QBoxLayout *column, const QString &caption, QWidget *control)
{
    column->addWidget(UIKit::wrapped_muted(caption, 13));
    column->addWidget(control);
}

KitLineEdit *one_line(const QString &placeholder, const char *name)
{
    KitLineEdit *edit = named(UIKit::line_edit(placeholder), name);
    edit->setMinimumHeight(UIKit::px(44));
    return edit;
}

QWidget *button_row(KitButton *left, KitButton *right)
{
    return new ButtonPair(left, right, 44);
}

} // namespace

// Appends to the page's column, so it has to run before add_form or add_success for the header to
// stand on top. The page must already have its box layout. The caller connects the returned close
// button.
KitButton *add_header(QWidget *page)
{
    QBoxLayout *column = UIKit::box_layout(page);
    QWidget *row = UIKit::hbox(8);
    KitButton *close = named(UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Закрыть")), "FormCloseButton");
    QLabel *title = named(UIKit::wrap(UIKit::title(QStringLiteral("Заявка на обучение"))), "FormTitle");
    UIKit::box_layout(row)->addWidget(close, 0, Qt::AlignTop);
    UIKit::box_layout(row)->addWidget(title, 1, Qt::AlignVCenter);
    column->addWidget(row);
    column->addWidget(UIKit::divider());
    return close;
}

// Fills either school_line (bound) or school_option and school_spinner (not bound); the others
// stay null, so callers must test them before use. The remaining pointers are set in both cases.
FormPage add_form(QWidget *page, bool guest, bool bound, const QString &bound_school_name)
{
    FormPage made;
    QScrollArea *scroll = named(UIKit::scroll(), "FormScroll");
    // The body follows the viewport's width, which lets its captions wrap; with the horizontal bar
    // off, content wider than the viewport could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UIKit::keep_clear_of_bar(scroll);
    QWidget *body = UIKit::vbox(10);
    body->setAutoFillBackground(false);
    QBoxLayout *column = UIKit::box_layout(body);

    column->addWidget(UIKit::wrap(
        UIKit::muted(QStringLiteral("Заполните заявку — администратор автошколы свяжется с вами по телефону."), 14)));
    if (guest) {
        column->addWidget(named(
            UIKit::empty_state(QStringLiteral("i"), QStringLiteral("Вы не авторизованы"),
                               QStringLiteral("Заявка уйдёт без привязки к аккаунту — это нормально"), UIKit::WARNING),
            "FormGuestNotice"));
    }

    column->addWidget(UIKit::section(kSchoolCaption));
    if (bound) {
        // Both values go in with one arg() call, so a "%1" or "%2" inside a school's name is shown
        // as typed.
        made.school_line =
            named(UIKit::wrapped(QStringLiteral("%1: %2").arg(kSchoolCaption, bound_school_name)), "FormSchoolLine");
        column->addWidget(made.school_line);
    } else {
        QWidget *row = UIKit::hbox(8);
        made.school_option = named(UIKit::option_button({QStringLiteral("Загрузка школ…")}), "FormSchoolOption");
        made.school_option->setMinimumHeight(UIKit::px(44));
        // The drop-down starts disabled with a single loading entry, which is no school: the
        // caller has to replace the entry and enable the control once the list is there.
        made.school_option->setEnabled(false);
        made.school_spinner = named(UIKit::spinner(18), "FormSchoolSpinner");
        made.school_spinner->hide();
        UIKit::box_layout(row)->addWidget(made.school_option, 1);
        UIKit::box_layout(row)->addWidget(made.school_spinner, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }

    column->addWidget(UIKit::section(QStringLiteral("Данные ученика")));
    made.name = one_line(QStringLiteral("Фамилия Имя Отчество"), "FormNameEdit");
    add_field(column, QStringLiteral("ФИО*"), made.name);
    made.phone = one_line(QStringLiteral("+7 900 000-00-00"), "FormPhoneEdit");
    // Input hints only steer an on-screen keyboard. What is accepted is decided by
    // ApplicationFormRules::validate.
    made.phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    add_field(column, QStringLiteral("Телефон*"), made.phone);
    made.email = one_line(QStringLiteral("name@example.ru"), "FormEmailEdit");
    made.email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    add_field(column, QStringLiteral("E-mail (необязательно)"), made.email);

    column->addWidget(UIKit::section(QStringLiteral("Обучение")));
    made.category = named(UIKit::option_button(ApplicationFormRules::CATEGORIES()), "FormCategoryOption");
    made.category->setMinimumHeight(UIKit::px(44));
    add_field(column, QStringLiteral("Категория*"), made.category);
    made.comment =
        named(UIKit::text_area(QStringLiteral("Удобное время звонка, вопросы по обучению…")), "FormCommentEdit");
    made.comment->setMinimumHeight(UIKit::px(96));
    made.comment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A tab in a call-back note is never wanted; Tab moves on to the consent as in every field.
    made.comment->setTabChangesFocus(true);
    add_field(column, QStringLiteral("Комментарий"), made.comment);
    // The kit's check box draws its caption on one line, too long for a phone: the box goes
    // without one and a wrapping caption beside it toggles it.
    QWidget *consent_row = UIKit::hbox(0);
    made.consent = named(UIKit::check_box(QString()), "FormConsentBox");
    // With an empty text the box would have no name for a screen reader, so it gets the caption's
    // wording here.
    made.consent->setAccessibleName(kConsent);
    made.consent_caption = named(new ToggleCaption(kConsent, made.consent), "FormConsentCaption");
    UIKit::box_layout(consent_row)->addWidget(made.consent, 0, Qt::AlignVCenter);
    UIKit::box_layout(consent_row)->addWidget(made.consent_caption, 1, Qt::AlignVCenter);
    column->addWidget(consent_row);

    made.error = named(UIKit::wrapped(QString()), "FormErrorLine");
    made.error->setFont(UIKit::font(14));
    // palette() gives a read-only reference, so a copy is changed and set back. WindowText is the
    // role a label draws its text with.
    QPalette palette = made.error->palette();
    palette.setColor(QPalette::WindowText, UIKit::DANGER);
    made.error->setPalette(palette);
    // A hidden widget takes no room in the layout, so the line leaves no gap until the caller sets
    // a text and shows it.
    made.error->hide();
    column->addWidget(made.error);
    column->addWidget(UIKit::muted(QStringLiteral("* — обязательные поля"), 12));
    made.cancel = named(UIKit::button(QStringLiteral("Отмена")), "FormCancelButton");
    made.submit = named(UIKit::button(QStringLiteral("Отправить"), true), "FormSubmitButton");
    column->addWidget(button_row(made.cancel, made.submit));
    // Takes up the spare height on a tall window, so the fields stay together at the top.
    column->addStretch(1);

    // The scroll area takes ownership of the body. The body gets its layout and contents before
    // this call, as QScrollArea expects.
    scroll->setWidget(body);
    UIKit::box_layout(page)->addWidget(scroll, 1);
    made.scroll = scroll;
    return made;
}

// The status is shown as given, so the caller passes the title, not the server's key. With the id
// "7" the heading reads "Заявка №7 отправлена"; an empty id drops the number instead of leaving a
// bare "№".
SuccessPage add_success(QWidget *page, const QString &application_id, const QString &status_title, bool guest)
{
    SuccessPage made;
    QBoxLayout *column = UIKit::box_layout(page);
    const QString text = application_id.isEmpty() ? QStringLiteral("Заявка отправлена")
                                                  : QStringLiteral("Заявка №%1 отправлена").arg(application_id);
    QWidget *done = named(UIKit::empty_state(QStringLiteral("✓"), text, {}, UIKit::SUCCESS), "FormSuccessState");
    column->addWidget(done);
    UIKit::animate_in(done);

    const auto centred = [column](const QString &line, int size, const char *name) {
        QLabel *label = named(UIKit::wrapped_muted(line, size), name);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    };
    centred(QStringLiteral("Статус: %1").arg(status_title), 14, "FormSuccessStatus");
    centred(QStringLiteral("Администратор автошколы свяжется с вами по указанному телефону."), 14, "FormSuccessHint");
    if (guest)
        centred(QStringLiteral("Гостевой режим: заявка не привязана к аккаунту."), 13, "FormSuccessGuest");

    // The stretching spacer pushes the two buttons to the bottom of the page.
    column->addWidget(UIKit::spacer(), 1);
    made.again = named(UIKit::button(QStringLiteral("Ещё одна заявка")), "FormAgainButton");
    made.done = named(UIKit::button(QStringLiteral("Готово"), true), "FormDoneButton");
    QWidget *row = button_row(made.again, made.done);
    column->addWidget(row);
    UIKit::animate_in(row, 0.08);
    return made;
}

} // namespace ApplicationFormView
