#pragma once

#include "app/screen_registry.h"
#include "services/api_call.h"
#include "services/api_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class ChatList;
class KitButton;
class QLabel;

// What the chat section needs of the app.
struct ChatTabContext {
    // Signed in, not a guest, and allowed to chat.
    std::function<bool()> can_chat;
    std::function<QString()> role;
    // The embedded list; empty, or giving null, when this build cannot make one.
    std::function<ChatList *()> make_list;
};

// The section of the tab "chat": a header with the role's subtitle and "Обновить", the guest
// card for those who may not chat, and the embedded chat list with pull-to-refresh. A chosen
// chat goes to the shell, which opens it in the chat window.
class ChatTab : public QWidget {
    Q_OBJECT
public:
    explicit ChatTab(ChatTabContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);
    // The header's line under the title for a role.
    static QString subtitle_for(const QString &role);

    // Reloads the embedded list without waiting.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open_list();
    void set_api_hook(ApiHook hook);

    ChatList *list() const { return list_; }

signals:
    void chat_open_requested(const QString &chat_id);
    void open_login_requested();

private:
    void _on_chat_selected(const QString &chat_id);
    QCoro::Task<> _pull_refresh();

    ChatTabContext context_;
    ChatList *list_ = nullptr; // a child: it goes with the section
    QLabel *subtitle_ = nullptr;
    KitButton *refresh_ = nullptr;
    QWidget *guest_ = nullptr;
};
