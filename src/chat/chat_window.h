#pragma once

#include "chat/chat_window_model.h"
#include "chat/chat_window_view.h"
#include "services/api_call.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ChatList;
class ChatWindowDeleting;
class ChatWindowLive;
class ChatSearchLayer;
class ChatSearchModel;
class ChatPhotos;
class ChatPhotoViewer;
class PhotoThumbs;
class ScreenRegistry;
class SystemServices;
class ToastSink;

// The chat window the shell lays over everything: the list layer with the embedded chat list,
// and the conversation layer of one chat. The shell drives it through open_list,
// open_with_peer and open_chat and hides it on `closed`.
class ChatWindow : public QWidget {
    Q_OBJECT
public:
    // Makes the chat list the list layer embeds; empty (or a null list): the layer says the
    // list is unavailable.
    using ListFactory = std::function<ChatList *()>;

    ChatWindow(ChatWindowContext context, SystemServices *system, ListFactory make_list = {},
               QWidget *parent = nullptr);
    ~ChatWindow() override;

    // Puts the window under its layout path.
    static void register_screen(ScreenRegistry &registry);

    Q_INVOKABLE void open_list();
    Q_INVOKABLE void open_with_peer(const QJsonObject &peer);
    Q_INVOKABLE void open_chat(const QString &chat_id);
    // Leaves the chat, hides the window and emits `closed`.
    Q_INVOKABLE void close();
    // Stands in for the server for the window's own calls.
    void set_api_hook(ApiHook hook);

    ChatWindowModel &model() { return model_; }
    // Sending, live events, the action sheet and the reply bar; made with the widgets.
    ChatWindowLive *live() const { return live_; }
    // The widgets, built on first use.
    const ChatWindowView::ConversationLayer &conversation_view();
    const ChatWindowView::ListLayer &list_view();
    // The embedded chat list; null when none could be made.
    ChatList *chat_list() const;
    // Deleting, selection and the history viewer, for the window's menus.
    ChatWindowDeleting &deletes();

    // The message search over the conversation: the chat menu's "Поиск" opens it, and a tap on
    // a quote jumps through it (jump_to_message).
    ChatSearchModel &search() { return *search_; }
    ChatSearchLayer *search_layer() const { return search_layer_; }
    // Photos: sending them, their pictures, and the full-screen viewer (made on first use).
    ChatPhotos &photos() { return *photos_; }
    ChatPhotoViewer *photo_viewer() const { return photo_view_; }

signals:
    void closed();
    void open_login_requested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _ensure_built();
    void _sync();
    void _sync_area();
    void _on_link(const QString &address);

    ChatWindowModel model_;
    SystemServices *system_;
    ToastSink *toasts_ = nullptr;
    ListFactory make_list_;
    QPointer<ChatList> chat_list_;
    bool built_ = false;
    QWidget *backdrop_ = nullptr;
    ChatWindowView::ListLayer list_;
    ChatWindowView::ConversationLayer conversation_;
    ChatWindowDeleting *deletes_ = nullptr;
    ChatWindowLive *live_ = nullptr;
    ChatWindowContext context_;

    // The message search.
    ChatSearchModel *search_ = nullptr;
    ChatSearchLayer *search_layer_ = nullptr;

    // --- photos ---
    void _build_photos(const ChatWindowContext &context);
    void _on_attach_pressed();
    void _on_photo_selected(const QString &path);
    void _on_photo_pressed(const QString &image_url);
    void _open_photo_full(const QString &image_url);
    void _close_photo();
    std::unique_ptr<ChatPhotos> photos_;
    std::unique_ptr<PhotoThumbs> thumbs_;
    ChatPhotoViewer *photo_view_ = nullptr;
    // The picker was opened by this window: its answer is for it.
    bool picking_ = false;
};
