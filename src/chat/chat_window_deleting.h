#pragma once

#include "chat/chat_action_sheet.h"
#include "chat/chat_deleting.h"
#include "chat/chat_history_model.h"
#include "chat/chat_history_view.h"
#include "chat/chat_list_rules.h"
#include "chat/chat_long_press.h"
#include "chat/chat_menu_rules.h"
#include "chat/chat_window_view.h"

#include <QObject>
#include <QPointer>

class ChatWindowModel;

// The chat window's deleting, selection and history viewer put together: the two models, the
// long press on the bubbles, the selection bar under the messages and the history layer. The
// window's message and chat menus call the operations here; what needs a confirmation or a
// menu is asked for by a signal.
class ChatWindowDeleting : public QObject {
    Q_OBJECT
public:
    ChatWindowDeleting(ChatWindowModel &model, QWidget *window, const ChatWindowView::ConversationLayer &conversation);

    ChatDeleting &deleting() { return deleting_; }
    ChatHistoryModel &history() { return history_; }
    ChatLongPress &long_press() { return long_press_; }
    const ChatHistoryView::HistoryLayer &history_view() const { return history_view_; }
    const ChatHistoryView::SelectionBar &selection_view() const { return selection_view_; }

    // The menus' entries.
    void open_history();
    void close_history();
    void enter_selection(const QString &message_id = QString());
    void hide_for_me(const QString &message_id);
    void delete_for_all(const QString &message_id);
    void clear_conversation();
    void bulk_delete_selected();
    bool can_delete_for_all(const QJsonObject &message) const { return deleting_.can_delete_for_all(message); }

    // The window's action sheet: it shows the confirmations and a history row's menu.
    void attach_sheet(ChatActionSheet *sheet) { sheet_ = sheet; }
    // An entry of the message or chat menu, or of a confirmation, that falls to this layer.
    void on_menu_action(const QString &action_id, const QString &message_id, ChatMenuRules::Scope scope);
    // A history row's menu, in the history scope.
    void open_history_message_menu(const QString &message_id);

signals:
    // A held bubble, or a history row's actions: the message menu for that message, in the
    // history scope when it came from the viewer.
    void message_menu_requested(const QString &message_id, bool from_history);
    // "Удалить выбранные": the bulk confirmation is to be shown (ChatDeleteRules texts).
    void bulk_delete_confirm_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _sync_selection();
    void _sync_history_rows();
    void _sync_history_status();
    QString _bubble_at(const QPoint &point) const;
    int _scroll() const;

    void _confirm(const QString &mode, const QString &title, const QString &subtitle, const QString &action_id,
                  const QString &caption, const QString &message_id = QString());

    ChatWindowModel &model_;
    QPointer<ChatActionSheet> sheet_;
    ChatWindowView::ConversationLayer conversation_;
    ChatHistoryModel history_;
    ChatDeleting deleting_;
    ChatLongPress long_press_;
    TapPress press_;
    ChatHistoryView::HistoryLayer history_view_;
    ChatHistoryView::SelectionBar selection_view_;
    const QObject *window_ = nullptr;
    const QObject *viewport_ = nullptr;
    int noted_max_ = 0;
    int noted_value_ = 0;
};
