/*
 * Builds the widget trees of the content section and its forms, and hands back structs of pointers
 * to the parts the caller has to fill, show or connect. build_frame lays out the whole page once;
 * after that show_rows and show_state switch each list column between its cards and a state box. A
 * column keeps its ContentCardList for good, while state boxes, often made by list_state, come and
 * go above it. build_form makes the shell of a form, whose rows the caller adds, for instance with
 * captioned. Apart from the retry button, no click is connected here.
 */
#include "tabs/content_tab_view.h"

#include "tabs/content_tab_list.h"
#include "ui/flow_layout.h"
#include "ui/flow_layout.h"
#include "ui/glow_background.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

namespace ContentTabView {

namespace {

// A kit label that breaks into lines, named for the tests and the pictures.
QLabel *wrapped(QLabel *label, const char *name)
{
    UIKit::wrap(label)->setObjectName(QString::fromLatin1(name));
    return label;
}

// The column holds the list's state box, when it shows one, above its rows.
QWidget *list_card(const QString &title, const QString &subtitle, const char *name, QBoxLayout *into, QWidget **column,
                   ContentCardList *rows)
{
    // The inner column is handed back through `column`, since show_rows and show_state work on it,
    // not on the card. The rows join it hidden, so a new list is blank until one of those two is
    // called. The column's name derives from the card's: "MaterialsCard" gives
    // "MaterialsCardList".
    KitPanel *card = UIKit::card();
    card->setObjectName(QString::fromLatin1(name));
    card->column()->addWidget(UIKit::section(title, subtitle));
    *column = UIKit::vbox(10);
    (*column)->setObjectName(QString::fromLatin1(name) + QStringLiteral("List"));
    UIKit::box_layout(*column)->addWidget(rows);
    rows->hide();
    card->column()->addWidget(*column);
    into->addWidget(card);
    return card;
}

} // namespace

// Builds every part whoever is signed in: guest box, staff row and lists all go into the column,
// and choosing which to show is left to the caller. `root` must not have a layout yet. The
// pointers in the Frame own nothing; the widgets belong to the tree under `root` and die with it.
Frame build_frame(QWidget *root, const Texts &texts)
{
    Frame frame;
    // Created before the scroll area because Qt stacks later siblings above earlier ones.
    new GlowBackground(root);
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    frame.scroll = UIKit::scroll();
    frame.scroll->setObjectName(QStringLiteral("ContentScroll"));
    outer->addWidget(frame.scroll);
    frame.content = UIKit::vbox(12);
    frame.content->setObjectName(QStringLiteral("ContentColumn"));
    frame.content->setAutoFillBackground(false);
    const int margin = UIKit::px(12);
    frame.content->layout()->setContentsMargins(margin, margin, margin, margin);
    // The column has its layout by now, as QScrollArea expects of a widget it is given; the scroll
    // area owns it from here on.
    frame.scroll->setWidget(frame.content);
    QBoxLayout *column = UIKit::box_layout(frame.content);

    KitPanel *header = UIKit::card();
    header->setObjectName(QStringLiteral("ContentHeader"));
    QLabel *title = wrapped(UIKit::title(texts.title), "ContentTitle");
    QLabel *subtitle = wrapped(UIKit::muted(texts.subtitle, 14), "ContentSubtitle");
    header->column()->addWidget(title);
    header->column()->addWidget(subtitle);
    // The chat button moves below the refresh button rather than cut its caption.
    auto *top = new QWidget;
    auto *top_flow = new FlowLayout(top, UIKit::px(8));
    frame.refresh = UIKit::refresh_button(QStringLiteral("Обновить"));
    frame.refresh->setObjectName(QStringLiteral("ContentRefreshButton"));
    frame.chat = UIKit::button(texts.chat_button, true);
    frame.chat->setObjectName(QStringLiteral("ContentChatButton"));
    top_flow->addWidget(frame.refresh);
    top_flow->addWidget(frame.chat);
    header->column()->addWidget(top);
    frame.schedule = UIKit::button(QStringLiteral("Расписание и запись"));
    frame.schedule->setObjectName(QStringLiteral("ContentScheduleButton"));
    header->column()->addWidget(frame.schedule);
    // The two buttons wrap onto two lines rather than cut their captions at large scales.
    frame.staff_row = new QWidget;
    auto *staff = new FlowLayout(frame.staff_row, UIKit::px(8));
    frame.staff_row->setObjectName(QStringLiteral("ContentStaffRow"));
    frame.add_material = UIKit::button(QStringLiteral("+ Материал"), true);
    frame.add_material->setObjectName(QStringLiteral("AddMaterialButton"));
    frame.add_lesson = UIKit::button(QStringLiteral("+ Занятие"));
    frame.add_lesson->setObjectName(QStringLiteral("AddLessonButton"));
    staff->addWidget(frame.add_material);
    staff->addWidget(frame.add_lesson);
    header->column()->addWidget(frame.staff_row);
    column->addWidget(header);

    KitPanel *guest = UIKit::card();
    guest->setObjectName(QStringLiteral("ContentGuestBox"));
    QWidget *empty = UIKit::empty_state(
        QStringLiteral("i"), QStringLiteral("Войдите, чтобы видеть материалы и расписание"),
        QStringLiteral("Материалы и расписание доступны после входа в аккаунт ученика"), UIKit::WARNING);
    guest->column()->addWidget(empty);
    frame.login = UIKit::button(QStringLiteral("Войти"), true);
    frame.login->setObjectName(QStringLiteral("ContentLoginButton"));
    guest->column()->addWidget(frame.login);
    frame.guest_box = guest;
    column->addWidget(guest);

    frame.lists = UIKit::vbox(12);
    frame.lists->setObjectName(QStringLiteral("ContentLists"));
    QBoxLayout *lists = UIKit::box_layout(frame.lists);
    // Both lists are given the scroll area, so it has to exist before them.
    frame.material_rows = new ContentCardList(frame.scroll, false);
    frame.schedule_rows = new ContentCardList(frame.scroll, true);
    // Fills frame.materials through the pointer; the call below does the same for
    // frame.schedule_list.
    list_card(QStringLiteral("Материалы"), texts.materials_subtitle, "MaterialsCard", lists, &frame.materials,
              frame.material_rows);
    list_card(QStringLiteral("Расписание"), texts.schedule_subtitle, "ScheduleCard", lists, &frame.schedule_list,
              frame.schedule_rows);
    column->addWidget(frame.lists);

    frame.offline = wrapped(UIKit::label(QStringLiteral("Нет связи")), "ContentOffline");
    UIKit::set_text_color(frame.offline, UIKit::DANGER);
    column->addWidget(frame.offline);
    QWidget *status_row = UIKit::hbox(8);
    frame.status_spinner = UIKit::spinner(16);
    frame.status_spinner->setObjectName(QStringLiteral("ContentStatusSpinner"));
    frame.status = wrapped(UIKit::muted(QString(), 13), "ContentStatus");
    UIKit::box_layout(status_row)->addWidget(frame.status_spinner, 0, Qt::AlignVCenter);
    // The stretch gives the label all the width the spinner leaves, so a long status wraps as late
    // as possible.
    UIKit::box_layout(status_row)->addWidget(frame.status, 1);
    column->addWidget(status_row);
    // Takes up the spare height, so a short page stays at the top instead of spreading its cards
    // apart.
    column->addStretch(1);
    return frame;
}

namespace {
// Frees the column's state box after the current event: a press inside it may be what
// replaces it.
void drop_state(QWidget *column, ContentCardList *rows)
{
    QLayout *layout = column->layout();
    // Runs backwards because takeAt shifts the items after it. With the state at 0 and the rows at
    // 1, the rows are skipped first and the state is then taken out.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget *widget = layout->itemAt(i)->widget();
        if (!widget || widget == rows)
            continue;
        // takeAt hands over the layout item alone; deleting it leaves the widget alive for the
        // steps below.
        delete layout->takeAt(i);
        // A widget without a parent is a window, so the box is hidden before it is detached.
        // Detaching at once also keeps a lookup by name in the column from finding the old
        // "ListState" beside a new one while deletion is pending.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}
} // namespace

void show_rows(QWidget *column, ContentCardList *rows, const QJsonArray &items, bool editable)
{
    // The state box goes before the rows appear, so the two are not shown together. An empty array
    // is not turned into a state here; for that the caller uses show_state.
    drop_state(column, rows);
    rows->set_items(items, editable);
    rows->show();
}

void show_state(QWidget *column, ContentCardList *rows, QWidget *state)
{
    rows->hide();
    // The hidden list is emptied too, so cards of an earlier load do not linger behind the state.
    // This happens even when `state` is null.
    rows->set_items(QJsonArray(), false);
    if (!state)
        return;
    // `state` must be a new box, not the one on display: drop_state would schedule that one for
    // deletion just before it is inserted again. Once inserted, it belongs to the column.
    drop_state(column, rows);
    UIKit::box_layout(column)->insertWidget(0, state);
}

KitButton *danger_text_button(const QString &text)
{
    KitButton *button = UIKit::button(text);
    button->set_look_recipe([] {
        ControlLook look;
        // The same colour for all four conditions, so hover, press and focus do not turn the text
        // back to another one.
        look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::DANGER;
        return look;
    });
    return button;
}

QWidget *list_state(const QString &glyph, const QString &text, const QString &hint, bool danger,
                    const std::function<void()> &retry)
{
    QWidget *column = UIKit::vbox(10);
    column->setObjectName(QStringLiteral("ListState"));
    QWidget *empty = UIKit::empty_state(glyph, text, hint, danger ? UIKit::DANGER : QColor());
    UIKit::box_layout(column)->addWidget(empty);
    // An empty std::function tests as false, so leaving `retry` out gives a box without a button.
    if (retry) {
        KitButton *again = UIKit::button(QStringLiteral("Повторить"));
        again->setObjectName(QStringLiteral("ListRetryButton"));
        // `retry` is copied into the connection, so the caller's function need not outlive this
        // call. It may replace this very box through show_state while the click is still being
        // handled, which works because drop_state defers the deletion.
        QObject::connect(again, &QPushButton::clicked, again, [retry] { retry(); });
        UIKit::box_layout(column)->addWidget(again, 0, Qt::AlignHCenter);
    }
    return column;
}

// The caller supplies a layer that has no layout yet and keeps the returned pointers only as long
// as that layer lives. The rows box comes back empty, and the error line and spinner start hidden.
FormFrame build_form(QWidget *layer, const QString &title, const QString &save_text, bool danger)
{
    FormFrame form;
    form.layer = layer;
    auto *outer = new QVBoxLayout(layer);
    outer->setContentsMargins(0, 0, 0, 0);
    form.scroll = UIKit::scroll();
    form.scroll->setObjectName(QStringLiteral("ContentModalScroll"));
    form.scroll->setAutoFillBackground(false);
    outer->addWidget(form.scroll);
    QWidget *column = UIKit::vbox(0);
    column->setAutoFillBackground(false);
    const int margin = UIKit::px(16);
    column->layout()->setContentsMargins(margin, margin, margin, margin);
    form.scroll->setWidget(column);
    QBoxLayout *col = UIKit::box_layout(column);
    // Equal stretches above and below centre the card in a tall layer. When the form is taller
    // than the view they shrink to nothing and the area scrolls.
    col->addStretch(1);
    form.card = UIKit::card();
    form.card->setObjectName(QStringLiteral("ContentModalCard"));
    col->addWidget(form.card);
    col->addStretch(1);

    QLabel *heading = wrapped(UIKit::title(title), "ContentModalTitle");
    form.card->column()->addWidget(heading);
    form.rows = UIKit::vbox(10);
    form.rows->setObjectName(QStringLiteral("ContentModalRows"));
    form.card->column()->addWidget(form.rows);
    form.error = wrapped(UIKit::label(QString()), "ContentModalError");
    UIKit::set_text_color(form.error, UIKit::DANGER);
    form.error->hide();
    form.card->column()->addWidget(form.error);
    QWidget *footer = UIKit::hbox(8);
    form.cancel = UIKit::button(QStringLiteral("Отмена"));
    form.cancel->setObjectName(QStringLiteral("ContentModalCancel"));
    form.spinner = UIKit::spinner(22);
    form.spinner->setObjectName(QStringLiteral("ContentModalSpinner"));
    form.spinner->hide();
    // A destructive form gets red text in place of the filled look that the `true` argument asks
    // for.
    form.save = danger ? danger_text_button(save_text) : UIKit::button(save_text, true);
    form.save->setObjectName(QStringLiteral("ContentModalSave"));
    // Cancel and save share the width equally, while the spinner keeps its own size. Hidden, it
    // takes no room; shown, it makes both buttons give way a little.
    UIKit::box_layout(footer)->addWidget(form.cancel, 1);
    UIKit::box_layout(footer)->addWidget(form.spinner, 0, Qt::AlignVCenter);
    UIKit::box_layout(footer)->addWidget(form.save, 1);
    form.card->column()->addWidget(footer);
    return form;
}

// `control` is moved into the new column and belongs to it from then on. The column itself has no
// parent until the caller adds it to a layout.
QWidget *captioned(const QString &caption, QWidget *control)
{
    QWidget *column = UIKit::vbox(4);
    QLabel *label = wrapped(UIKit::muted(caption, 13), "FieldCaption");
    UIKit::box_layout(column)->addWidget(label);
    UIKit::box_layout(column)->addWidget(control);
    return column;
}

} // namespace ContentTabView
