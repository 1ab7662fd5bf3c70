#pragma once

#include <QCoroTask>
#include <QObject>

class ApiClient;
class Clock;
class ClockTimer;
class ShellSession;

// The shell's unread chat counts: a recount over GET "/chats", a repeating poll while the user
// may chat, and a short debounce so that a burst of chat events gives one recount. At most one
// request runs at a time; one asked for meanwhile is served a debounce after it ends. It is not
// a widget, so it and its timers outlive the shell's theme rebuilds.
class ShellUnread : public QObject {
    Q_OBJECT
public:
    static constexpr double CHAT_POLL_INTERVAL = 60.0;
    static constexpr double CHAT_REFRESH_DEBOUNCE = 2.0;

    // Without an API client nothing is counted; without a clock nothing is timed.
    ShellUnread(ShellSession &session, ApiClient *api, Clock *clock, QObject *parent = nullptr);

    int unread_chat_count() const { return chats_; }
    int unread_message_count() const { return messages_; }
    bool refresh_running() const { return running_; }
    ClockTimer *poll_timer() const { return poll_; }
    ClockTimer *debounce_timer() const { return debounce_; }

    // Counts now; returns at once when the user may not chat or a recount is running.
    QCoro::Task<> refresh();
    // One recount a debounce after the last of a burst of calls.
    void schedule();
    // Runs the poll for a user who may chat, stops both timers otherwise.
    void start_poll();
    // Signed out: both timers stop, both counts drop to 0 and a reply on its way is ignored.
    void clear();

signals:
    void counts_changed(int chats, int messages);

private:
    void apply(int chats, int messages);
    void stop_timers();

    ShellSession &session_;
    ApiClient *api_;
    ClockTimer *poll_ = nullptr;
    ClockTimer *debounce_ = nullptr;
    int chats_ = 0;
    int messages_ = 0;
    bool running_ = false;
    bool wanted_ = false;
    // Bumped by clear(): a reply to a request sent before belongs to a session that has ended.
    int generation_ = 0;
};
