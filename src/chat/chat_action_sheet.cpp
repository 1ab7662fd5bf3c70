/*
 * Builds a bottom sheet of action buttons inside its window and reports which one was pressed.
 * open() swaps in a new card and remembers the mode, message and scope; button clicks, presses
 * beside the card and the back key all meet in _choose, which copies that state, closes the sheet
 * and then emits action_chosen. Dismissing therefore reaches listeners as the action "cancel",
 * while a direct close_sheet() emits nothing.
 */
#include "chat/chat_action_sheet.h"

#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

ChatActionSheet::ChatActionSheet(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("SheetLayer"));
    new ParentFill(this);
    auto *outer = new QVBoxLayout(this);
    const int m = UIKit::px(10);
    outer->setContentsMargins(m, m, m, m);
    // The stretch takes the free height, so the card that open() adds after it sits at the bottom.
    outer->addStretch(1);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void ChatActionSheet::open(const QString &mode, const QString &title, const QString &subtitle,
                           const QList<ChatMenuRules::SheetAction> &actions, const QString &message_id, Scope scope)
{
    if (card_)
        card_->deleteLater();
    mode_ = mode;
    message_id_ = message_id;
    scope_ = scope;
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("SheetCard"));
    card_ = card;
    QVBoxLayout *column = card->column();
    QLabel *heading = UIKit::title(title);
    heading->setObjectName(QStringLiteral("SheetTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!subtitle.isEmpty()) {
        QLabel *sub = UIKit::wrapped_muted(subtitle, 13);
        sub->setObjectName(QStringLiteral("SheetSubtitle"));
        column->addWidget(sub);
    }
    column->addWidget(UIKit::divider());
    for (const ChatMenuRules::SheetAction &action : actions) {
        if (action.text.isEmpty())
            continue;
        KitButton *button =
            action.danger ? UIKit::tinted_button(action.text, UIKit::Tone::Danger) : UIKit::button(action.text, false);
        button->setObjectName(QStringLiteral("SheetAction_") + action.id);
        button->set_word_wrap(true);
        // The lambda needs its own copy: the list belongs to the caller and may be gone by the
        // time of a click.
        const QString id = action.id;
        connect(button, &QPushButton::clicked, this, [this, id] { _choose(id); });
        column->addWidget(button);
    }
    static_cast<QBoxLayout *>(layout())->addWidget(card);
    show();
    raise();
    // Without the focus, keyPressEvent would not get the back key.
    setFocus(Qt::OtherFocusReason);
    UIKit::animate_in(card);
}

void ChatActionSheet::close_sheet()
{
    // Read before hide(), which takes the focus away. If another widget held it, closing leaves it
    // there.
    const bool had_focus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    // _choose gets here from inside a button's clicked signal, so the card may go only after that
    // handler has returned.
    if (card_)
        card_->deleteLater();
    card_ = nullptr;
    mode_.clear();
    message_id_.clear();
    scope_ = Scope::Chat;
    hide();
    // The keys go back to the window the sheet lay over.
    if (had_focus && parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void ChatActionSheet::_choose(const QString &action_id)
{
    // Taken before closing, which forgets them.
    const QString mode = mode_;
    const QString message_id = message_id_;
    const Scope scope = scope_;
    close_sheet();
    emit action_chosen(mode, action_id, message_id, scope);
}

void ChatActionSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.62)));
}

void ChatActionSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The card is a direct child, so its geometry and the press position share the sheet's
    // coordinates.
    if (!card_ || !card_->geometry().contains(event->position().toPoint()))
        _choose(QStringLiteral("cancel"));
}

void ChatActionSheet::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        event->accept();
        _choose(QStringLiteral("cancel"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatActionSheet::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
