#pragma once

#include "chat/conversation.h"
#include "chat/send_watch.h"
#include "services/api_call.h"
// ApiRoute holds the client through a QPointer, which needs the whole type.
#include "services/api_client.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ChatClient;
class ChatLocalStore;
class Clock;
class ClockTimer;
class ToastSink;

// What the chat window needs of the app.
struct ChatWindowContext {
    ApiClient *api = nullptr;
    Clock *clock = nullptr;
    ToastSink *toasts = nullptr;
    // The socket; null leaves the window without live traffic (subscriptions are skipped).
    ChatClient *chat = nullptr;
    // The signed-in user's record; {} for nobody.
    std::function<QJsonObject()> user;
    // Signed in, not a guest, and allowed to chat.
    std::function<bool()> can_chat;
    // The messages the user hid on this device; null hides nothing.
    ChatLocalStore *hidden = nullptr;
    // The server's address, for copying a photo's absolute address.
    std::function<QString()> api_base_url;
};

// The chat window's state and what it does, apart from any widget: which layer shows, the open
// chat with its peer and title, the guest and vanished states, the hint line, the title lookup
// and its cache, the existence check, the re-creation of a direct chat, the pages of history
// and the socket's subscription. Every reply is used only while the chat it was asked for is
// still the open one.
class ChatWindowModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 HINT_HIDE_MS = 4000;
    static inline const QString DEFAULT_TITLE = QStringLiteral("Чат");
    static inline const QString CHAT_GONE_TITLE = QStringLiteral("Чат больше не существует");
    static inline const QString CHAT_GONE_HINT = QStringLiteral(
        "Сервер мог перезапуститься, или диалог удалили. Создайте его заново или вернитесь к списку чатов.");
    static inline const QString GUEST_STATUS = QStringLiteral("Гость");
    static inline const QString GONE_STATUS = QStringLiteral("Чат недоступен");
    static inline const QString LOADING_HINT = QStringLiteral("Загрузка истории…");

    enum class Layer { None, List, Conversation };
    // What the conversation's controls show: the input row and buttons, the guest panel, or
    // neither once the chat is gone.
    enum class Mode { SignedIn, Guest, Vanished };
    // What the message area holds.
    enum class ListState {
        Rows, // the held messages, or the empty notice when there are none and no older ones
        Skeleton, // the first page is on its way
        Blank, // the first page failed: nothing on screen, the held messages kept
        Guest,
        Gone,
    };
    struct Hint {
        QString text;
        bool error = false;
        bool loading = false;
        bool operator==(const Hint &) const = default;
    };

    explicit ChatWindowModel(ChatWindowContext context, QObject *parent = nullptr);
    ~ChatWindowModel() override;

    // Stands in for the server in tests; an empty hook sends through the client again.
    void set_api_hook(ApiHook hook);
    bool has_api_hook() const { return route_.has_hook(); }

    Conversation &conversation() { return conversation_; }
    const Conversation &conversation() const { return conversation_; }
    SendWatch &send_watch() { return send_watch_; }

    Layer layer() const { return layer_; }
    Mode mode() const { return mode_; }
    ListState list_state() const { return list_state_; }
    QString chat_id() const { return chat_id_; }
    QJsonObject peer() const { return peer_; }
    QString title() const { return title_; }
    QString status() const { return status_; }
    const Hint &hint() const { return hint_; }
    bool came_from_list() const { return came_from_list_; }
    bool vanished() const { return vanished_; }
    bool recreating() const { return recreating_; }
    bool page_in_flight() const { return page_request_ != 0; }
    // "Создать заново" is offered only when the other participant is known.
    bool can_recreate() const { return !conversation_.peer_id().isEmpty(); }
    QString cached_title(const QString &chat_id) const { return title_cache_.value(chat_id); }

    // The shell's three ways in, and the way out.
    void open_list();
    QCoro::Task<> open_with_peer(QJsonObject peer);
    // Returns once the title lookup and the first page have been answered (or dropped).
    QCoro::Task<> open_chat(QString chat_id);
    void close();
    // A chat picked in the embedded list: the back button then returns to the list.
    QCoro::Task<> pick_from_list(QString chat_id);
    void back();

    void window_shown();
    void window_hidden();

    QCoro::Task<> reload();
    QCoro::Task<> load_older();
    QCoro::Task<> recreate();
    QCoro::Task<bool> verify_chat_exists(bool assume_gone);

    // The socket's news.
    QCoro::Task<> on_connected();
    void on_disconnected();
    QCoro::Task<> on_chat_error(QString code, QString message);

    void set_hint(const QString &text, bool is_error = false, bool loading = false);

    // For the sending and live-event layers beside the model: the one road for their calls,
    // and the opening serial that retires their replies for a chat no longer open.
    const ApiRoute &route() const { return route_; }
    quint64 opening_serial() const { return serial_; }
    // For the delete, selection and history layers.
    const ChatWindowContext &context() const { return context_; }
    QCoro::Task<ApiOutcome> send(ApiCall call) { return _send(std::move(call)); }
    bool can_chat() const { return _can_chat(); }

signals:
    // The layer, mode, title, status or hint changed.
    void changed();
    // The message area is to show another state (ListState).
    void list_state_changed();
    void closed();
    // The embedded chat list is to load again.
    void list_reload_requested();
    // Reply bar, selection, action sheet and search are to go with the messages they were for.
    void message_state_reset();
    void scroll_to_bottom_requested();
    // An older page was asked for (the list notes where it is) and has been merged (the list
    // puts the message that was on top back where it was).
    void prepend_started();
    void prepend_merged();

private:
    QCoro::Task<ApiOutcome> _send(ApiCall call);
    QCoro::Task<> _load_history(QString chat_id, QString before);
    QCoro::Task<> _resolve_title();
    void _show_guest_state();
    void _show_signed_in_state();
    void _show_chat_gone_state();
    void _reset_message_state();
    void _note_peer_from_chat(const QJsonObject &chat);
    void _set_list_state(ListState state);
    void _set_status(const QString &text);
    void _set_layer(Layer layer);
    void _subscribe();
    void _unsubscribe();
    QString _known_title() const;
    QString _my_id() const;
    bool _can_chat() const;
    // The open chat is still the one a reply was asked for.
    bool _still(quint64 serial, const QString &chat_id) const { return serial == serial_ && chat_id == chat_id_; }

    ChatWindowContext context_;
    ApiRoute route_;
    Conversation conversation_;
    SendWatch send_watch_;
    ClockTimer *hint_timer_;

    Layer layer_ = Layer::None;
    Mode mode_ = Mode::SignedIn;
    ListState list_state_ = ListState::Rows;
    QString chat_id_;
    QJsonObject peer_;
    QString title_ = DEFAULT_TITLE;
    QString status_;
    Hint hint_;
    bool came_from_list_ = false;
    bool vanished_ = false;
    bool recreating_ = false;
    // The peer record was given for the chat about to be opened (by a peer, or re-created),
    // rather than left from the chat open before.
    bool peer_given_ = false;
    QHash<QString, QString> title_cache_;
    // Every opening and closing moves it on, so that a reply for what was open before is dropped.
    quint64 serial_ = 0;
    // The page request out now, 0 when none.
    quint64 page_request_ = 0;
    quint64 next_page_request_ = 0;
};
