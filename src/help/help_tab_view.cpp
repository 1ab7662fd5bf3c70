/*
 * Builds the help section's widgets and leaves their signals to the caller. The frame is laid out
 * once per section; its scroll area then receives one column after another, filled with cards made
 * here. Missing school fields leave no empty rows. The button pair is the one part that reacts by
 * itself, choosing its direction again at each resize.
 */
#include "help/help_tab_view.h"

#include "ui/glow_background.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

// The buttons may come without a parent: adding them to the layout makes them children of the
// pair, which then owns them. Equal stretch gives them equal shares of the row.
ButtonPair::ButtonPair(KitButton *first, KitButton *second, int min_height, QWidget *parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)), first_(first), second_(second)
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(UIKit::px(8));
    for (KitButton *button : {first, second}) {
        button->setMinimumHeight(UIKit::px(min_height));
        layout_->addWidget(button, 1);
    }
}

bool ButtonPair::stacked() const
{
    return layout_->direction() == QBoxLayout::TopToBottom;
}

void ButtonPair::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void ButtonPair::fit()
{
    // With a width of 300 and a spacing of 8, each half is 146: a button that wants 150 stacks the
    // pair, and at a width of 320 the half is 156 and they stand side by side again. The test uses
    // the pair's full width and not its present direction, so the taller stacked form does not
    // flip it back.
    const int half = (width() - layout_->spacing()) / 2;
    const int needed = std::max(first_->sizeHint().width(), second_->sizeHint().width());
    const auto direction = needed > half ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (layout_->direction() != direction)
        layout_->setDirection(direction);
}

namespace HelpTabView {

Frame build_frame(QWidget *root)
{
    Frame frame;
    // Made before the other children and kept out of the column, since Qt stacks later siblings
    // above earlier ones.
    new GlowBackground(root);
    auto *column = new QVBoxLayout(root);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(margin);

    KitPanel *header = UIKit::card();
    header->setObjectName(QStringLiteral("HelpHeader"));
    frame.title = UIKit::wrap(UIKit::title(QStringLiteral("Помощь и рекомендации")));
    frame.title->setObjectName(QStringLiteral("HelpTitle"));
    header->column()->addWidget(frame.title);
    header->column()->addWidget(
        UIKit::wrapped_muted(QStringLiteral("Контакты автошкол, памятка документов и заявка на обучение"), 13));
    QWidget *actions = UIKit::hbox(8);
    frame.refresh = UIKit::refresh_button(QStringLiteral("Обновить список школ"));
    frame.refresh->setObjectName(QStringLiteral("HelpRefreshButton"));
    frame.tickets = UIKit::button(QStringLiteral("Билеты ПДД"), true);
    frame.tickets->setObjectName(QStringLiteral("HelpTicketsButton"));
    UIKit::box_layout(actions)->addWidget(frame.refresh);
    UIKit::box_layout(actions)->addWidget(frame.tickets, 1);
    header->column()->addWidget(actions);
    column->addWidget(header);

    frame.scroll = UIKit::scroll();
    frame.scroll->setObjectName(QStringLiteral("HelpScroll"));
    // The content follows the width of the viewport, so wrapped labels break their lines to fit.
    // With the horizontal bar off, anything wider than that could not be scrolled to.
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(frame.scroll, 1);

    // Outside the scroll area, so the status stays in sight while the content scrolls or is
    // replaced.
    frame.status_row = UIKit::hbox(8);
    frame.status_spinner = UIKit::spinner(16);
    frame.status_spinner->hide();
    frame.status = UIKit::wrapped_muted(QString(), 13);
    frame.status->setObjectName(QStringLiteral("HelpStatus"));
    UIKit::box_layout(frame.status_row)->addWidget(frame.status_spinner, 0, Qt::AlignVCenter);
    UIKit::box_layout(frame.status_row)->addWidget(frame.status, 1);
    column->addWidget(frame.status_row);
    return frame;
}

QWidget *replace_content(QScrollArea *scroll)
{
    // Taking the old column out first matters: setWidget deletes the widget it replaces at once,
    // and that may hold the button whose click is running. Callers must keep the returned pointer
    // in place of the old one, which dangles once the event loop has done the deletion.
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    QWidget *content = UIKit::vbox(10);
    content->setObjectName(QStringLiteral("HelpContent"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return content;
}

Card school_card(const HelpTabRules::School &school, bool own)
{
    Card made;
    made.card = UIKit::card();
    made.card->setObjectName(QStringLiteral("SchoolCard"));
    // _back_to_list finds the card by its object name and this property, and then the button by
    // its own name. Changing any of them breaks the return of the focus.
    made.card->setProperty("school_id", school.id);
    QVBoxLayout *column = made.card->column();
    column->setSpacing(UIKit::px(6));

    // The chip above the name rather than beside it: beside a long name it would push the card
    // past a narrow phone's edge at the large UI scales.
    if (own) {
        KitPanel *chip = UIKit::chip(QStringLiteral("Ваша школа"), UIKit::ACCENT);
        chip->setObjectName(QStringLiteral("OwnSchoolChip"));
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    QLabel *name = UIKit::wrapped(school.name, 17);
    name->setObjectName(QStringLiteral("SchoolName"));
    column->addWidget(name);
    if (!school.address.isEmpty())
        column->addWidget(UIKit::wrapped_muted(school.address, 14));
    if (!school.phone.isEmpty())
        column->addWidget(UIKit::wrapped_muted(school.phone, 14));
    made.more = UIKit::button(QStringLiteral("Подробнее"));
    made.more->setObjectName(QStringLiteral("SchoolMoreButton"));
    made.more->setMinimumHeight(UIKit::px(40));
    column->addWidget(made.more);
    return made;
}

KitPanel *info_card(const HelpTabRules::School &school)
{
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("SchoolInfoCard"));
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(8));
    QLabel *name = UIKit::wrap(UIKit::title(school.name));
    name->setObjectName(QStringLiteral("SchoolInfoName"));
    column->addWidget(name);
    column->addWidget(UIKit::divider());
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("Адрес"), school.address},
        {QStringLiteral("Телефон"), school.phone},
        {QStringLiteral("E-mail"), school.email},
    };
    for (const auto &[title, value] : lines) {
        if (value.isEmpty())
            continue;
        // Both values go into one arg call, which fills the places in a single pass. With two
        // chained calls, a "%2" inside the first value would be filled as well.
        QLabel *line = UIKit::wrapped(QStringLiteral("%1: %2").arg(title, value));
        line->setObjectName(QStringLiteral("SchoolInfoLine"));
        line->setFont(UIKit::font(14));
        column->addWidget(line);
    }
    if (!school.description.isEmpty()) {
        QLabel *text = UIKit::wrapped(school.description);
        text->setObjectName(QStringLiteral("SchoolInfoDescription"));
        text->setFont(UIKit::font(14));
        column->addWidget(text);
    }
    return card;
}

KitPanel *memo_card(const QString &heading, const QStringList &lines)
{
    KitPanel *card = UIKit::card();
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(8));
    column->addWidget(UIKit::section(heading));
    for (const QString &text : lines) {
        QWidget *row = UIKit::hbox(8);
        // The bullet has a column of its own at the top of the row, so the further lines of a
        // wrapped text start under the text and not under the bullet.
        UIKit::box_layout(row)->addWidget(UIKit::muted(QStringLiteral("•"), 14), 0, Qt::AlignTop);
        QLabel *line = UIKit::wrapped(text);
        line->setFont(UIKit::font(14));
        UIKit::box_layout(row)->addWidget(line, 1);
        column->addWidget(row);
    }
    return card;
}

} // namespace HelpTabView
