#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>

class ContentCardList;
class KitButton;
class KitPanel;
class KitSpinner;
class QLabel;
class QScrollArea;
class QWidget;

// The content section's widgets, built from the kit; the section wires them.
namespace ContentTabView {

struct Texts {
    QString title, subtitle, chat_button, materials_subtitle, schedule_subtitle;
};

struct Frame {
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    KitButton *refresh = nullptr;
    KitButton *chat = nullptr;
    KitButton *schedule = nullptr;
    QWidget *staff_row = nullptr;
    KitButton *add_material = nullptr;
    KitButton *add_lesson = nullptr;
    QWidget *guest_box = nullptr;
    KitButton *login = nullptr;
    QWidget *lists = nullptr; // both cards
    QWidget *materials = nullptr; // the column of the "Материалы" card
    QWidget *schedule_list = nullptr;
    // The painted rows of each list, made once and filled in place; hidden while the list
    // shows a state (loading, empty, an error) instead.
    ContentCardList *material_rows = nullptr;
    ContentCardList *schedule_rows = nullptr;
    QLabel *offline = nullptr;
    KitSpinner *status_spinner = nullptr;
    QLabel *status = nullptr;
};
Frame build_frame(QWidget *root, const Texts &texts);

// A list's column with its rows: the items, or, with none, `state` in their place (null
// keeps whatever state the column shows).
void show_rows(QWidget *column, ContentCardList *rows, const QJsonArray &items, bool editable);
void show_state(QWidget *column, ContentCardList *rows, QWidget *state);

// A list's state without items: glyph, text, hint, danger tone, and a "Повторить" button when
// `retry` is given.
QWidget *list_state(const QString &glyph, const QString &text, const QString &hint, bool danger,
                    const std::function<void()> &retry = {});

KitButton *danger_text_button(const QString &text);

// The form's card inside the layer "ContentModal": the title, the caller's rows, the error line
// and the footer.
struct FormFrame {
    QWidget *layer = nullptr;
    QScrollArea *scroll = nullptr;
    KitPanel *card = nullptr;
    QWidget *rows = nullptr;
    QLabel *error = nullptr;
    KitSpinner *spinner = nullptr;
    KitButton *cancel = nullptr;
    KitButton *save = nullptr;
};
// `layer` is made by the caller (it owns the backdrop's input); the card goes into it.
FormFrame build_form(QWidget *layer, const QString &title, const QString &save_text, bool danger);
// A caption above a control.
QWidget *captioned(const QString &caption, QWidget *control);

} // namespace ContentTabView
