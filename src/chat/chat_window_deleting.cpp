#include "chat/chat_window_deleting.h"

#include "chat/chat_action_sheet.h"
#include "chat/chat_delete_rules.h"
#include "chat/chat_window_model.h"
#include "chat/message_list_view.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

ChatWindowDeleting::ChatWindowDeleting(ChatWindowModel &model, QWidget *window,
                                       const ChatWindowView::ConversationLayer &conversation)
    : QObject(window),
      model_(model),
      conversation_(conversation),
      history_(model),
      deleting_(model, &history_),
      long_press_(*model.context().clock),
      history_view_(ChatHistoryView::history_layer(window, history_, &press_)),
      selection_view_(ChatHistoryView::selection_bar())
{
    // Between the messages and the input row.
    if (auto *column = qobject_cast<QBoxLayout *>(conversation_.input_row->parentWidget()->layout()))
        column->insertWidget(column->indexOf(conversation_.input_row), selection_view_.bar);
    connect(selection_view_.cancel, &QPushButton::clicked, &deleting_, &ChatDeleting::exit_selection);
    connect(selection_view_.delete_selected, &QPushButton::clicked, this, [this] {
        if (!deleting_.selected().isEmpty())
            emit bulk_delete_confirm_requested();
    });
    connect(&deleting_, &ChatDeleting::selection_changed, this, &ChatWindowDeleting::_sync_selection);

    connect(history_view_.back, &QPushButton::clicked, this, &ChatWindowDeleting::close_history);
    connect(history_view_.older, &QPushButton::clicked, this, [this] { history_.load_older(); });
    connect(history_view_.all, &QPushButton::clicked, this, [this] { history_.load_all(); });
    connect(history_view_.rows, &PaintedRows::row_tapped, this, [this](int index) {
        if (index >= 0 && index < history_.messages().size())
            emit message_menu_requested(history_.messages().at(index).value(QStringLiteral("id")).toString(), true);
    });
    connect(&history_, &ChatHistoryModel::visibility_changed, this, [this] {
        history_view_.layer->setVisible(history_.is_open());
        if (history_.is_open())
            history_view_.layer->raise();
    });
    connect(&history_, &ChatHistoryModel::rows_changed, this, &ChatWindowDeleting::_sync_history_rows);
    connect(&history_, &ChatHistoryModel::status_changed, this, &ChatWindowDeleting::_sync_history_status);
    QScrollBar *bar = history_view_.scroll->verticalScrollBar();
    connect(&history_, &ChatHistoryModel::scroll_to_bottom_requested, this,
            [bar] { QTimer::singleShot(0, bar, [bar] { bar->setValue(bar->maximum()); }); });
    connect(&history_, &ChatHistoryModel::prepend_started, this, [this, bar] {
        noted_max_ = bar->maximum();
        noted_value_ = bar->value();
    });
    // The rows that were in view stay where they were.
    connect(&history_, &ChatHistoryModel::prepend_merged, this, [this, bar] {
        QTimer::singleShot(
            0, bar, [this, bar] { bar->setValue(std::max(noted_value_, noted_value_ + bar->maximum() - noted_max_)); });
    });

    long_press_.set_scroll_source([this] { return _scroll(); });
    connect(&long_press_, &ChatLongPress::menu_requested, this,
            [this](const QString &id) { emit message_menu_requested(id, false); });
    connect(&long_press_, &ChatLongPress::toggle_requested, &deleting_, &ChatDeleting::toggle_selection);
    connect(&model_, &ChatWindowModel::message_state_reset, &long_press_, &ChatLongPress::cancel);
    // The viewer goes with the conversation: the chat list shown, the window closed.
    connect(&model_, &ChatWindowModel::changed, this, [this] {
        if (model_.layer() != ChatWindowModel::Layer::Conversation)
            history_.close();
    });
    // Escape and Alt+Left step back from the viewer to the conversation first.
    window_ = window;
    window->installEventFilter(this);
    viewport_ = conversation_.list->viewport();
    conversation_.list->viewport()->installEventFilter(this);
}

// --- entries ---------------------------------------------------------------------------------

void ChatWindowDeleting::open_history()
{
    deleting_.exit_selection();
    history_.open();
}

void ChatWindowDeleting::close_history()
{
    history_.close();
}

void ChatWindowDeleting::enter_selection(const QString &message_id)
{
    long_press_.cancel();
    deleting_.enter_selection(message_id);
}

void ChatWindowDeleting::hide_for_me(const QString &message_id)
{
    deleting_.hide_for_me(message_id);
}

void ChatWindowDeleting::delete_for_all(const QString &message_id)
{
    deleting_.delete_for_all(message_id);
}

void ChatWindowDeleting::clear_conversation()
{
    deleting_.clear_conversation();
}

void ChatWindowDeleting::bulk_delete_selected()
{
    deleting_.bulk_delete_selected();
}

// --- the sheet -------------------------------------------------------------------------------

void ChatWindowDeleting::_confirm(const QString &mode, const QString &title, const QString &subtitle,
                                  const QString &action_id, const QString &caption, const QString &message_id)
{
    if (!sheet_)
        return;
    sheet_->open(mode, title, subtitle,
                 {{action_id, caption, true}, {QStringLiteral("cancel"), ChatDeleteRules::CANCEL_CAPTION}}, message_id);
}

void ChatWindowDeleting::on_menu_action(const QString &action_id, const QString &message_id, ChatMenuRules::Scope)
{
    if (action_id == QLatin1String("history"))
        open_history();
    else if (action_id == QLatin1String("select"))
        enter_selection(message_id);
    else if (action_id == QLatin1String("clear"))
        _confirm(QStringLiteral("confirm_clear"), ChatDeleteRules::CLEAR_TITLE, ChatDeleteRules::CLEAR_SUBTITLE,
                 QStringLiteral("clear_confirm"), ChatDeleteRules::CLEAR_CAPTION);
    else if (action_id == QLatin1String("clear_confirm"))
        clear_conversation();
    else if (action_id == QLatin1String("bulk_delete_confirm"))
        bulk_delete_selected();
    else if (action_id == QLatin1String("delete_all"))
        _confirm(QStringLiteral("confirm"), ChatDeleteRules::DELETE_ALL_TITLE, ChatDeleteRules::DELETE_ALL_SUBTITLE,
                 QStringLiteral("delete_confirm"), ChatDeleteRules::DELETE_ALL_CAPTION, message_id);
    else if (action_id == QLatin1String("delete_confirm"))
        delete_for_all(message_id);
    else if (action_id == QLatin1String("delete_mine"))
        hide_for_me(message_id);
}

void ChatWindowDeleting::open_history_message_menu(const QString &message_id)
{
    const Conversation &conversation = model_.conversation();
    const int at = conversation.index_of(message_id);
    const QJsonObject *message = at >= 0 ? &conversation.messages().at(at) : history_.find(message_id);
    if (!sheet_ || !message)
        return;
    sheet_->open(
        QStringLiteral("menu"), ChatMenuRules::MESSAGE_TITLE, ChatMenuRules::message_preview(*message),
        ChatMenuRules::message_actions(*message, ChatMenuRules::Scope::History, deleting_.can_delete_for_all(*message)),
        message_id, ChatMenuRules::Scope::History);
}

// --- what shows ------------------------------------------------------------------------------

void ChatWindowDeleting::_sync_selection()
{
    selection_view_.bar->setVisible(deleting_.selecting());
    selection_view_.count->setText(deleting_.selection_text());
    selection_view_.delete_selected->setEnabled(!deleting_.selected().isEmpty());
    if (MessageListView *list = conversation_.list) {
        const QStringList &chosen = deleting_.selected();
        list->set_selection(deleting_.selecting(), QSet<QString>(chosen.begin(), chosen.end()));
    }
}

void ChatWindowDeleting::_sync_history_rows()
{
    const bool skeleton = history_.showing_skeleton();
    const bool empty = !skeleton && history_.is_open() && history_.messages().isEmpty() && !history_.has_more() &&
        !history_.loading() && !history_.status_is_error();
    history_view_.skeleton->setVisible(skeleton);
    history_view_.empty->setVisible(empty);
    history_view_.rows->setVisible(!skeleton && !history_.messages().isEmpty());
    history_view_.rows->set_my_id(model_.conversation().my_id());
    history_view_.rows->reset_rows();
}

void ChatWindowDeleting::_sync_history_status()
{
    history_view_.status->setText(history_.status());
    UIKit::set_text_color(history_view_.status, history_.status_is_error() ? UIKit::DANGER : UIKit::MUTED);
    history_view_.spinner->setVisible(history_.status_loading());
    history_view_.older->setVisible(history_.older_visible());
    history_view_.all->setVisible(history_.all_visible());
    history_view_.older->setEnabled(history_.buttons_enabled());
    history_view_.all->setEnabled(history_.buttons_enabled());
}

// --- the press on a bubble -------------------------------------------------------------------

int ChatWindowDeleting::_scroll() const
{
    return conversation_.list->verticalScrollBar()->value();
}

QString ChatWindowDeleting::_bubble_at(const QPoint &point) const
{
    MessageListView *list = conversation_.list;
    for (int i = 0; i < list->row_count(); ++i) {
        const QString id = list->row_id(i);
        if (!id.isEmpty() && list->bubble_in_view(id).contains(point))
            return id;
    }
    return {};
}

bool ChatWindowDeleting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::KeyPress && history_.is_open() &&
        UIKit::is_back_key(static_cast<QKeyEvent *>(event))) {
        history_.close();
        return true;
    }
    // Compared by address only: the filter also sees the list's last events while it is freed.
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || model_.chat_id().isEmpty())
            break;
        const QString id = _bubble_at(mouse->position().toPoint());
        const QJsonObject *message = nullptr;
        const int at = model_.conversation().index_of(id);
        if (at >= 0)
            message = &model_.conversation().messages().at(at);
        if (!message || ConversationRules::is_deleted(*message))
            long_press_.cancel();
        else
            long_press_.press(id, mouse->position().toPoint(), _scroll(), deleting_.selecting());
        break;
    }
    case QEvent::MouseMove:
        long_press_.move(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            long_press_.release(static_cast<QMouseEvent *>(event)->position().toPoint(), _scroll());
        break;
    default:
        break;
    }
    return false;
}
