#pragma once

#include "chat/chat_list_model.h"
#include "chat/chat_list_view.h"

#include <QCoroTask>
#include <QWidget>

class AppServices;
class ChatClient;
class QScrollArea;

// The signed-in user's chats as a control that the chat section and the chat window embed:
// one painted row per chat, the search over them, live presence, a reload shortly after live
// messages, and the peers layer "Кому написать" that opens or makes a direct chat.
class ChatList : public QWidget {
    Q_OBJECT
public:
    static inline const QString NODE_NAME = QStringLiteral("ChatList");

    // `chat` gives the live events; null: none.
    ChatList(ChatListContext context, ChatClient *chat, QWidget *parent = nullptr);
    ~ChatList() override;

    // A list over the app's own services.
    static ChatList *make(AppServices &services, QWidget *parent = nullptr);

    // Reload the chats; finishes when the reload does (at once when one is already waiting).
    QCoro::Task<> refresh();
    // Embedded, the list's own title is hidden: the host shows its own.
    void set_embedded(bool value);
    bool is_embedded() const { return embedded_; }
    void set_api_hook(ApiHook hook) { model_->set_api_hook(std::move(hook)); }

    ChatListModel &model() const { return *model_; }
    const ChatListView::Frame &view() const { return view_; }
    // The rows area and its column, where a host attaches its pull-to-refresh.
    QScrollArea *rows_scroll() const { return view_.scroll; }
    QWidget *rows_content() const { return view_.content; }

signals:
    // A chat to open; the id is never empty.
    void chat_selected(const QString &chat_id);
    void open_login_requested();

protected:
    void showEvent(QShowEvent *event) override;
    // F5 reloads as a pull does; a back key closes the peers layer.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _show_state();
    void _show_status(const ChatListView::StatusLine &line, const ChatListModel::Status &status);
    void _show_peers();
    void _start_reload();

    ChatListModel *model_;
    ChatListView::Frame view_;
    TapPress press_;
    bool embedded_ = false;
};
