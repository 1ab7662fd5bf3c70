#pragma once

#include "chat/chat_list_rules.h"
#include "services/api_call.h"
#include "services/api_client.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Clock;
class ClockTimer;

// What the chat list needs of the app.
struct ChatListContext {
    ApiRoute route; // the client, or the screen's hook in its place
    Clock &clock;
    // Signed in, not a guest, and allowed to chat.
    std::function<bool()> can_chat;
    // The list is on screen now: live messages reload it only then.
    std::function<bool()> visible = [] { return true; };
};

// The chat list's state and operations, without widgets: the chats of the last reply as rows,
// the search over them, the state the rows area shows, live presence, the reload that follows
// live messages, and the peers layer from which a direct chat is found or made.
class ChatListModel : public QObject {
    Q_OBJECT
public:
    enum class State { Guest, Loading, Error, Empty, List };
    enum class Tone { Plain, Muted, Danger };
    enum class PeersState { Hidden, Loading, Error, Empty, List };

    struct Status {
        QString text;
        Tone tone = Tone::Plain;
        bool busy = false; // with the spinner
        bool operator==(const Status &) const = default;
    };

    explicit ChatListModel(ChatListContext context, QObject *parent = nullptr);
    ~ChatListModel() override;

    void set_api_hook(ApiHook hook) { context_.route.set_hook(std::move(hook)); }

    State state() const { return state_; }
    bool loading() const { return loading_; }
    Status status() const { return status_; }
    // Every row of the last reply, in the server's order, and those the search lets through.
    const QList<ChatRow> &rows() const { return rows_; }
    const QList<int> &shown() const { return shown_; }
    QString filter() const { return filter_; }
    // The row's presence in words at the clock's time.
    QString presence_of(int row) const;
    int row_of_chat(const QString &chat_id) const;

    PeersState peers_state() const { return peers_state_; }
    const QList<PeerRow> &peers() const { return peers_; }
    Status peers_status() const { return peers_status_; }
    // A direct chat is being found or made: other taps on peers wait for its answer.
    bool opening_direct() const { return opening_direct_; }

    // Reload the chats; a reload asked for while one waits for the server is dropped.
    QCoro::Task<> refresh();
    void set_filter(const QString &text);
    // The row was tapped: its chat is to be opened, if it has an id.
    void select(int row);

    QCoro::Task<> open_peers();
    void close_peers();
    // The peer was tapped: its chat, found or made with one request at a time.
    QCoro::Task<> open_peer(int index);

    // The chat socket's events.
    void on_message_received();
    void on_chat_error(const QString &code, const QString &message);
    void on_presence_changed(const QString &chat_id, const QString &user_id, bool online, const QString &last_seen);

    // The reload timer runs: a live message asked for a reload that has not come yet.
    bool reload_pending() const;

signals:
    // The rows area changed as a whole: state, rows or both.
    void rows_reset();
    // The search let other rows through.
    void filter_applied();
    // One row's presence changed in place.
    void row_changed(int row);
    void status_changed();
    void loading_changed(bool loading);
    void peers_changed();
    void chat_selected(const QString &chat_id);

private:
    struct Presence {
        QString peer_id;
        bool online = false;
        QString last_seen;
    };

    void _show_guest();
    void _set_status(Status status);
    void _set_peers_status(Status status);
    void _render(const QJsonArray &chats);
    void _apply_filter();
    void _apply_presence(int row);

    ChatListContext context_;
    ClockTimer *reload_timer_ = nullptr;
    State state_ = State::Loading; // until the first reload has answered
    bool loading_ = false;
    int generation_ = 0;
    Status status_;
    QList<ChatRow> rows_;
    QList<int> shown_;
    QHash<QString, int> row_by_chat_;
    QString filter_;
    QHash<QString, Presence> presence_; // by chat id; never emptied

    PeersState peers_state_ = PeersState::Hidden;
    QList<PeerRow> peers_;
    Status peers_status_;
    int peers_generation_ = 0;
    bool opening_direct_ = false;
};
