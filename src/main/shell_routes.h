#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

struct ShellContext;

// Where the shell is and where it may go, without its widgets: the user's section keys, the
// open section, the action tiles, the explicit redirect, the chat window's peer and chat
// rules, and the one-way switch to another screen. The shell asks it before it moves a page
// and keeps its answers; tests drive it with a scripted session and no window.
class ShellRoutes : public QObject {
    Q_OBJECT
public:
    static const QString EXIT_TAB_KEY;
    static const QStringList ACTION_TILES;
    // The only screen the shell ever switches to.
    static const QString LOGIN_LAYOUT;

    // context must outlive the routes (the shell owns both).
    explicit ShellRoutes(const ShellContext &context, QObject *parent = nullptr);

    // The current user's section keys, in the section table's order.
    QStringList resolve_tab_keys() const;

    // The action run by an action tile; an empty handler leaves the key without one.
    void set_action_handler(const QString &key, std::function<void()> handler);

    // What opening a key comes to, given the name of its page (empty: there is none). Action:
    // the tile's action ran (or its "unavailable" toast showed). Missing: no page (a toast
    // unless quiet). Page: that page is now the open section and the shell shows it.
    enum class Opening { Action, Missing, Page };
    Opening open(const QString &key, bool quiet, const QString &page_name);
    // Back to the launcher: no section is open.
    void show_launcher();
    bool section_open() const { return section_open_; }
    QString current_key() const { return current_key_; }

    // A redirect the shell applies: only for a signed-in user, only an explicit one, and only
    // its first usable target (a chat, then a peer, then a section).
    struct Target {
        enum class Kind { None, Chat, Peer, Section };
        Kind kind = Kind::None;
        QString id;
    };
    Target take_redirect();
    static Target target_of(const QJsonObject &redirect);
    void set_explicit_redirect(const QJsonObject &redirect);

    // Which conversation the chat window opens for an id from outside: the cleaned id, or
    // none, and then the list, with the toast for an id that held only a missing value.
    struct ChatOpening {
        QString id;
        QString toast;
    };
    static ChatOpening peer_opening(const QString &peer_id);
    static ChatOpening chat_opening(const QString &chat_id);

    // Leaving: set once the shell has started switching to another screen, never cleared
    // but by a switch that failed; once set, only the sign-in screen can be asked for again.
    bool leaving() const { return leaving_; }
    bool logging_out() const { return logging_out_; }
    // The sign-out confirmed: leaving from now on, and no input acts until it ends.
    void begin_logout();
    void end_logout();
    // Signed out from elsewhere (a forced sign-out): true when the shell should go to the
    // sign-in screen now, that is unless it is leaving already.
    bool leave_on_logged_out();
    // The switch to another screen. False when it did not happen (the shell stays, with its
    // toast shown and the health monitor running).
    bool go(const QString &layout);
    // The shell leaves the screen: the next one may start the monitor again.
    void stop_health_monitor();

private:
    void _toast(const QString &text) const;

    const ShellContext &context_;
    QHash<QString, std::function<void()>> action_handlers_;
    bool section_open_ = false;
    QString current_key_;
    bool leaving_ = false;
    bool logging_out_ = false;
    bool health_stopped_ = false;
};
