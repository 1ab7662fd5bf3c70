/*
 * Builds the widgets of the home section and leaves their wiring to the caller. build_frame lays
 * the fixed skeleton into a root widget and hands back pointers to the parts that change later:
 * the summary and status labels, the buttons and the two card columns. Rows for those columns come
 * from upcoming_row and material_card, and the caller has to place them; clear empties a column
 * before it is filled again. MaterialCard carries behaviour of its own: it turns a tap or a press
 * key into open_requested with the material it holds.
 */
#include "tabs/home_tab_view.h"

#include "tabs/home_tab_rules.h"
#include "ui/flow_layout.h"
#include "ui/glow_background.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <memory>

// Keeps its own copy of the material, so the card does not depend on the caller's list living on.
MaterialCard::MaterialCard(const QJsonObject &material, QWidget *parent)
    : KitPanel(UIKit::_card_box(), parent), material_(material)
{
    setObjectName(QStringLiteral("MaterialCard"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus takes Tab as well as a click; Tab has to be able to stop here for keyPressEvent
    // to see the press keys.
    setFocusPolicy(Qt::StrongFocus);
    // The view it opened gives the focus back when it closes: the ring comes back with it if
    // the keyboard had brought the focus here.
    ring_ = new FocusRing(this);
    setAccessibleName(HomeTabRules::material_title(material));
}

void MaterialCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap counts on release, with the pointer still inside: sliding off the card before letting
    // go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        // The signal passes a reference to the card's own member, so the card must outlive the
        // slots; clear() keeps to that by putting the deletion off.
        emit open_requested(material_);
        return;
    }
    KitPanel::mouseReleaseEvent(event);
}

void MaterialCard::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_press_key(event)) {
        event->accept();
        emit open_requested(material_);
        return;
    }
    KitPanel::keyPressEvent(event);
}

// The panel paints first and the ring over it; the other way round the panel's box could cover the
// ring.
void MaterialCard::paint_box(QPainter &painter)
{
    KitPanel::paint_box(painter);
    if (!ring_->shown())
        return;
    // A copy, because the radius is changed below and the kit's own focus box must stay as it is.
    StyleBox ring = *UIKit::_focus_box();
    // The ring follows the card's corners: the top left radius of the style in force is used for
    // the whole ring.
    if (const StyleRef own = style_in_force())
        ring.set_radius(own->radius_top_left);
    StylePaint::paint(painter, QRectF(box_rect()), ring, UIKit::scale_factor());
}

namespace HomeTabView {

namespace {

// Returns the inner column, not the card, since rows are added to and cleared from the column. The
// name serves both: "UpcomingCard" gives a card of that name and a column called
// "UpcomingCardList".
QWidget *card_with_column(const char *name, QBoxLayout *into)
{
    KitPanel *card = UIKit::card();
    card->setObjectName(QString::fromLatin1(name));
    QWidget *column = UIKit::vbox(8);
    column->setObjectName(QString::fromLatin1(name) + QStringLiteral("List"));
    card->column()->addWidget(column);
    into->addWidget(card);
    return column;
}

} // namespace

// The root must not have a layout yet, as Qt refuses to install a second one. Frame owns nothing:
// its pointers are good for as long as the widgets under root live.
Frame build_frame(QWidget *root)
{
    Frame frame;
    new GlowBackground(root);
    auto *column = new QVBoxLayout(root);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UIKit::px(10));

    QWidget *header = UIKit::hbox(8);
    QWidget *texts = UIKit::vbox(2);
    QLabel *title = UIKit::title(QStringLiteral("Главная"));
    title->setObjectName(QStringLiteral("HomeTitle"));
    frame.summary = UIKit::wrapped_muted(QString(), 14);
    frame.summary->setObjectName(QStringLiteral("HomeSummary"));
    UIKit::box_layout(texts)->addWidget(title);
    UIKit::box_layout(texts)->addWidget(frame.summary);
    frame.refresh = UIKit::refresh_button(QStringLiteral("Обновить"));
    frame.refresh->setObjectName(QStringLiteral("HomeRefreshButton"));
    UIKit::box_layout(header)->addWidget(texts, 1);
    UIKit::box_layout(header)->addWidget(frame.refresh, 0, Qt::AlignTop);
    column->addWidget(header);

    frame.download = UIKit::button(QStringLiteral("Скачать расписание"));
    frame.download->setObjectName(QStringLiteral("HomeDownloadButton"));
    column->addWidget(frame.download);
    frame.status = UIKit::wrapped_muted(QString(), 13);
    frame.status->setObjectName(QStringLiteral("HomeStatus"));
    column->addWidget(frame.status);

    frame.scroll = UIKit::scroll();
    frame.scroll->setObjectName(QStringLiteral("HomeScroll"));
    // The content follows the viewport's width, which is what makes the wrapped labels break; with
    // no horizontal bar, anything wider would be cut off.
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(frame.scroll, 1);
    frame.content = UIKit::vbox(10);
    frame.content->setObjectName(QStringLiteral("HomeContent"));
    frame.content->setAutoFillBackground(false);
    frame.scroll->setWidget(frame.content);
    QBoxLayout *content = UIKit::box_layout(frame.content);

    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("QuickActions"));
    auto *flow = new FlowLayout(actions, UIKit::px(8));
    const QStringList captions = {QStringLiteral("Слоты"), QStringLiteral("Билеты"), QStringLiteral("Чат"),
                                  QStringLiteral("Помощь")};
    for (const QString &caption : captions) {
        // The actions list is empty on the first pass alone, so just "Слоты" gets true. The list
        // keeps the order of the captions, 0 for "Слоты" up to 3 for "Помощь"; reordering them
        // shifts those indexes.
        KitButton *button = UIKit::button(caption, frame.actions.isEmpty());
        button->setMinimumWidth(UIKit::px(80));
        flow->addWidget(button);
        frame.actions.append(button);
    }
    content->addWidget(actions);
    content->addWidget(UIKit::section(QStringLiteral("Ближайшие занятия")));
    frame.upcoming = card_with_column("UpcomingCard", content);
    content->addWidget(UIKit::section(QStringLiteral("Материалы")));
    frame.materials = card_with_column("MaterialsCard", content);
    // Takes the spare height, so that short cards stay at the top instead of being spread out.
    content->addStretch(1);
    return frame;
}

// The column must have a layout. Taking item 0 until none is left avoids indexes that shift, and a
// taken item belongs to the taker, hence the delete below.
void clear(QWidget *column)
{
    QLayout *layout = column->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A press inside the row may be what replaces it: free it after the event.
            widget->hide();
            // The row leaves the column at once, though it is freed later, so a search among the
            // column's children no longer finds it.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

QWidget *upcoming_row(const QString &time_label, const QString &title, const QString &detail)
{
    // The time over the texts: beside them, a day and time in bold left too little of a phone's
    // width at the larger scales for the lesson's longest word.
    QWidget *row = UIKit::vbox(2);
    row->setObjectName(QStringLiteral("UpcomingRow"));
    QLabel *time = UIKit::label(time_label);
    time->setObjectName(QStringLiteral("UpcomingTime"));
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    time->setTextFormat(Qt::PlainText);
    time->setFont(UIKit::bold_font(14));
    UIKit::set_text_color(time, UIKit::ACCENT);
    QWidget *texts = UIKit::vbox(2);
    QLabel *heading = UIKit::wrapped(title);
    heading->setObjectName(QStringLiteral("UpcomingTitle"));
    QLabel *muted = UIKit::wrapped_muted(detail, 13);
    muted->setObjectName(QStringLiteral("UpcomingDetail"));
    UIKit::box_layout(texts)->addWidget(heading);
    UIKit::box_layout(texts)->addWidget(muted);
    UIKit::box_layout(row)->addWidget(time);
    UIKit::box_layout(row)->addWidget(texts);
    return row;
}

// The card is returned unconnected: the caller has to listen to open_requested.
MaterialCard *material_card(const QJsonObject &material)
{
    auto *card = new MaterialCard(material);
    QLabel *title = UIKit::wrapped(HomeTabRules::material_title(material));
    title->setObjectName(QStringLiteral("MaterialTitle"));
    QLabel *summary = UIKit::wrapped_muted(HomeTabRules::material_summary(material), 13);
    summary->setObjectName(QStringLiteral("MaterialSummary"));
    card->column()->addWidget(title);
    card->column()->addWidget(summary);
    return card;
}

} // namespace HomeTabView
