#pragma once

#include "chat/chat_action_sheet.h"
#include "chat/chat_live_events.h"
#include "chat/chat_sender.h"
#include "chat/chat_window_view.h"

#include <QObject>
#include <QString>

class ChatReplyBar;
class SystemServices;
class ToastSink;

// The chat window's live side on screen: the input row sends, the field announces typing, the
// reply bar and the typing and presence lines follow the models, and the action sheet offers
// the message menu, the chat menu and the quick replies. Actions that other parts of the
// window carry out (search, history, selection, clearing, deleting) are handed on through
// `action_requested`.
class ChatWindowLive : public QObject {
    Q_OBJECT
public:
    ChatWindowLive(QWidget *window, ChatWindowModel &model, ChatWindowContext context, SystemServices *system,
                   const ChatWindowView::ConversationLayer &view);

    ChatSender &sender() { return sender_; }
    ChatLiveEvents &live() { return live_; }
    ChatActionSheet *sheet() const { return sheet_; }
    ChatReplyBar *reply_bar() const { return reply_bar_; }

    void open_message_menu(const QString &message_id);
    void open_chat_menu();
    void open_templates();
    void insert_template(const QString &action_id);
    void copy_message(const QString &message_id);
    void send();

    void window_shown();
    void window_hidden();

signals:
    // "search", "history", "select", "clear", "clear_confirm", "bulk_delete_confirm",
    // "delete_all", "delete_confirm", "delete_mine": for the parts of the window that do them.
    void action_requested(const QString &action_id, const QString &message_id, ChatMenuRules::Scope scope);

private:
    void _on_action(const QString &mode, const QString &action_id, const QString &message_id,
                    ChatMenuRules::Scope scope);
    void _toast(const QString &text, bool is_error = false);
    void _sync_typing();
    void _sync_presence();
    QString _role() const;
    QString _my_id() const;
    QString _teacher_kind() const;

    ChatWindowModel &model_;
    ChatWindowContext context_;
    SystemServices *system_;
    ChatWindowView::ConversationLayer view_;
    ChatSender sender_;
    ChatLiveEvents live_;
    ChatActionSheet *sheet_;
    ChatReplyBar *reply_bar_;
};
