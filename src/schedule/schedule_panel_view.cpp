#include "schedule/schedule_panel_view.h"

#include "schedule/schedule_panel_rules.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace SchedulePanelView {

namespace {

QWidget *build_header(Frame &frame)
{
    QWidget *header = UIKit::hbox(8);
    header->setObjectName(QStringLiteral("SchedulePanelHeader"));
    QBoxLayout *row = UIKit::box_layout(header);
    frame.close_button = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Закрыть"));
    frame.close_button->setObjectName(QStringLiteral("SchedulePanelClose"));
    row->addWidget(frame.close_button);

    QWidget *texts = UIKit::vbox(2);
    frame.title = UIKit::title(SchedulePanelRules::TITLE_TEXT);
    frame.subtitle = UIKit::muted(SchedulePanelRules::STUDENT_SUBTITLE);
    frame.subtitle->setObjectName(QStringLiteral("SchedulePanelSubtitle"));
    frame.subtitle->setWordWrap(true);
    UIKit::box_layout(texts)->addWidget(frame.title);
    UIKit::box_layout(texts)->addWidget(frame.subtitle);
    row->addWidget(texts, 1);

    frame.refresh_button = UIKit::refresh_button();
    frame.refresh_button->setObjectName(QStringLiteral("SchedulePanelRefresh"));
    row->addWidget(frame.refresh_button);
    return header;
}

QWidget *build_net_row(Frame &frame)
{
    QWidget *row = UIKit::hbox(8);
    row->setObjectName(QStringLiteral("SchedulePanelNetRow"));
    frame.offline_pill = UIKit::chip(SchedulePanelRules::OFFLINE_TEXT, UIKit::DANGER);
    frame.offline_pill->setObjectName(QStringLiteral("SchedulePanelOffline"));
    frame.sync_button = UIKit::button(SchedulePanelRules::SYNC_BUTTON_TEXT);
    frame.sync_button->setObjectName(QStringLiteral("SchedulePanelSync"));
    UIKit::box_layout(row)->addWidget(frame.offline_pill);
    UIKit::box_layout(row)->addStretch(1);
    UIKit::box_layout(row)->addWidget(frame.sync_button);
    return row;
}

// The open-slots button beside the student choice, or above it where the width would leave
// the choice too narrow to read a name (a phone at a large scale).
class TeacherBar : public QWidget {
public:
    TeacherBar(KitButton *open_slots, KitOptionButton *choice) : open_slots_(open_slots)
    {
        setObjectName(QStringLiteral("SchedulePanelTeacherBar"));
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(UIKit::px(8));
        choice_row_ = UIKit::hbox(8);
        label_ = UIKit::muted(QStringLiteral("Ученик"));
        UIKit::box_layout(choice_row_)->addWidget(label_);
        UIKit::box_layout(choice_row_)->addWidget(choice, 1);
        layout_->addWidget(open_slots);
        layout_->addWidget(choice_row_, 1);
    }

protected:
    bool event(QEvent *event) override
    {
        // A new width, or a child that changed (the button shown for a teacher, a new scale).
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            _choose_direction();
        return QWidget::event(event);
    }

private:
    void _choose_direction()
    {
        // Only the width decides, so the new height cannot turn the choice back.
        const int spacing = layout_->spacing();
        const int wanted = (open_slots_->isVisibleTo(this) ? open_slots_->sizeHint().width() + spacing : 0) +
            label_->sizeHint().width() + spacing + UIKit::px(MIN_CHOICE_WIDTH);
        const auto direction = width() >= wanted ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (layout_->direction() != direction)
            layout_->setDirection(direction);
    }

    static constexpr int MIN_CHOICE_WIDTH = 150;
    KitButton *open_slots_;
    QBoxLayout *layout_ = nullptr;
    QWidget *choice_row_ = nullptr;
    QLabel *label_ = nullptr;
};

QWidget *build_teacher_bar(Frame &frame)
{
    frame.open_slots_button = UIKit::button(SchedulePanelRules::OPEN_SLOTS_BUTTON_TEXT, true);
    frame.open_slots_button->setObjectName(QStringLiteral("SchedulePanelOpenSlots"));
    frame.student_choice = UIKit::option_button();
    frame.student_choice->setObjectName(QStringLiteral("SchedulePanelStudent"));
    return new TeacherBar(frame.open_slots_button, frame.student_choice);
}

} // namespace

Frame build(QWidget *panel)
{
    Frame frame;
    frame.root = new QVBoxLayout(panel);
    frame.card = UIKit::card();
    frame.card->setObjectName(QStringLiteral("SchedulePanelCard"));
    if (!frame.card->layout())
        new QVBoxLayout(frame.card);

    frame.body = UIKit::vbox(8);
    frame.body->setObjectName(QStringLiteral("SchedulePanelBody"));
    QBoxLayout *body = UIKit::box_layout(frame.body);
    frame.header = build_header(frame);
    body->addWidget(frame.header);
    frame.net_row = build_net_row(frame);
    body->addWidget(frame.net_row);
    frame.divider = UIKit::divider();
    body->addWidget(frame.divider);
    frame.teacher_bar = build_teacher_bar(frame);
    body->addWidget(frame.teacher_bar);

    frame.scroll = UIKit::scroll();
    frame.scroll->setObjectName(QStringLiteral("SchedulePanelScroll"));
    frame.content = UIKit::vbox(8);
    frame.content->setObjectName(QStringLiteral("SchedulePanelContent"));
    frame.summary = UIKit::muted(QString());
    frame.summary->setObjectName(QStringLiteral("SchedulePanelSummary"));
    UIKit::box_layout(frame.content)->addWidget(frame.summary);
    UIKit::box_layout(frame.content)->addStretch(1);
    frame.scroll->setWidget(frame.content);
    frame.scroll->setWidgetResizable(true);
    body->addWidget(frame.scroll, 1);

    QWidget *status_row = UIKit::hbox(6);
    frame.status_spinner = UIKit::spinner(14);
    frame.status_spinner->setObjectName(QStringLiteral("SchedulePanelStatusSpinner"));
    frame.status_spinner->hide();
    frame.status = UIKit::muted(QString(), 13);
    frame.status->setObjectName(QStringLiteral("SchedulePanelStatus"));
    frame.status->setWordWrap(true);
    UIKit::box_layout(status_row)->addWidget(frame.status_spinner);
    UIKit::box_layout(status_row)->addWidget(frame.status, 1);
    body->addWidget(status_row);

    apply_layout(frame, false, false, false);
    return frame;
}

void apply_layout(Frame &frame, bool embedded, bool teacher_mode, bool teacher_role)
{
    frame.header->setVisible(!embedded);
    frame.net_row->setVisible(!embedded);
    frame.divider->setVisible(!embedded);
    frame.teacher_bar->setVisible(teacher_mode && !embedded);
    frame.open_slots_button->setVisible(teacher_role);
    auto *card_layout = qobject_cast<QBoxLayout *>(frame.card->layout());
    if (embedded) {
        frame.root->removeWidget(frame.card);
        frame.card->hide();
        frame.root->addWidget(frame.body, 1);
        const int margin = UIKit::px(4);
        frame.root->setContentsMargins(margin, margin, margin, margin);
    } else {
        frame.root->removeWidget(frame.body);
        card_layout->addWidget(frame.body, 1);
        const int inner = UIKit::px(12);
        card_layout->setContentsMargins(inner, inner, inner, inner);
        frame.root->addWidget(frame.card, 1);
        frame.card->show();
        const int inset = UIKit::px(8);
        frame.root->setContentsMargins(inset, inset, inset, inset);
    }
    frame.body->show();
}

void set_subtitle(Frame &frame, bool teacher_mode)
{
    frame.subtitle->setText(teacher_mode ? SchedulePanelRules::TEACHER_SUBTITLE : SchedulePanelRules::STUDENT_SUBTITLE);
}

void set_status(Frame &frame, const QString &text, bool is_error, bool loading)
{
    frame.status->setText(text);
    QPalette palette = frame.status->palette();
    palette.setColor(QPalette::WindowText, is_error ? UIKit::DANGER : UIKit::MUTED);
    frame.status->setPalette(palette);
    frame.status->setProperty("status_error", is_error);
    frame.status_spinner->setVisible(loading && !is_error);
}

} // namespace SchedulePanelView
