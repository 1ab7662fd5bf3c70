#pragma once

#include <QString>

class KitButton;
class KitCheckBox;
class KitLineEdit;
class KitOptionButton;
class KitSpinner;
class KitTextArea;
class QLabel;
class QScrollArea;
class QWidget;

// The application form's two pages, built from the kit into an emptied page column. The form
// fills and reads them; nothing here holds the form's state.
namespace ApplicationFormView {

// "✕", the title and a divider: the top of both pages.
KitButton *add_header(QWidget *page);

struct FormPage {
    QScrollArea *scroll = nullptr; // holds everything below the header
    QLabel *school_line = nullptr; // when bound to a school
    KitOptionButton *school_option = nullptr; // when choosing one
    KitSpinner *school_spinner = nullptr;
    KitLineEdit *name = nullptr;
    KitLineEdit *phone = nullptr;
    KitLineEdit *email = nullptr;
    KitOptionButton *category = nullptr;
    KitTextArea *comment = nullptr;
    KitCheckBox *consent = nullptr;
    QLabel *consent_caption = nullptr;
    QLabel *error = nullptr;
    KitButton *cancel = nullptr;
    KitButton *submit = nullptr;
};
// The form page; the school line reads bound_school_name when `bound`, else a drop-down.
FormPage add_form(QWidget *page, bool guest, bool bound, const QString &bound_school_name);

struct SuccessPage {
    KitButton *again = nullptr;
    KitButton *done = nullptr;
};
SuccessPage add_success(QWidget *page, const QString &application_id, const QString &status_title, bool guest);

} // namespace ApplicationFormView
