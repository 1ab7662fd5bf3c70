#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class ChatWindowModel;
class Clock;
class ClockTimer;
class ToastSink;

// What the search needs beside the window it searches in.
struct ChatSearchContext {
    Clock *clock = nullptr;
    ToastSink *toasts = nullptr;
};

// The message search of the open chat, apart from any widget. It searches the messages the
// conversation holds first and then pages back through older ones by itself (a few pages per
// run, a bounded number per search), into a list of its own: its pages never reach the
// conversation. A query waits a moment after the last letter before it asks the server, and
// every change of the query, opening and closing moves a generation on, so a waiting delay or
// a run started for an earlier query stops without touching the results or the status.
//
// The jump to a message loads older pages into the conversation itself until it holds the
// message, then asks the window to bring its row into view.
class ChatSearchModel : public QObject {
    Q_OBJECT
public:
    // What the result list shows.
    enum class View { Prompt, NoMatch, Rows };

    ChatSearchModel(ChatWindowModel &window, ChatSearchContext context, QObject *parent = nullptr);
    ~ChatSearchModel() override;

    bool is_open() const { return !chat_id_.isEmpty(); }
    QString chat_id() const { return chat_id_; }
    QString query() const { return query_; }
    QString status() const { return status_; }
    bool status_loading() const { return status_loading_; }
    bool has_more() const { return has_more_; }
    bool page_in_flight() const { return page_request_ != 0; }
    int pages() const { return pages_; }
    // The messages searched, oldest first.
    const QList<QJsonObject> &messages() const { return messages_; }
    // What the last rendering showed: the view, its rows (newest first) and the query they
    // were highlighted for, and whether the button "Загрузить ещё 50 сообщений" shows.
    View view() const { return view_; }
    const QList<QJsonObject> &results() const { return results_; }
    QString results_query() const { return results_query_; }
    bool more_visible() const { return more_visible_; }
    bool more_enabled() const { return more_enabled_; }
    QString my_id() const;

    // The chat menu's "Поиск": starts again from the messages the conversation holds.
    void open();
    void close();
    // Every edit of the field.
    void set_query(const QString &text);
    // Enter in the field: a run now, without the wait.
    QCoro::Task<> submit();
    // "Загрузить ещё 50 сообщений".
    QCoro::Task<> load_more();
    // A result, or a tap on a quote: the search closes and the conversation loads older pages
    // until it holds the message.
    QCoro::Task<> jump_to_message(QString message_id);

signals:
    // The state, status or button changed.
    void changed();
    // The result list is to be built again from results().
    void results_changed();
    // The layer has just opened: the field takes the keys.
    void opened();
    // A paging run has ended, however it ended.
    void run_finished();
    // The conversation holds the message: its row is to come into view and flash. `paged`:
    // older pages came in first, so the view keeping of those pages is to be applied before.
    void reveal_requested(const QString &message_id, bool paged);

private:
    enum class Page { Added, None, Refused };

    QCoro::Task<> _load_until_found(quint64 generation);
    QCoro::Task<Page> _load_page();
    void _render();
    const QList<QJsonObject> &_matches() const;
    bool _has_match() const;
    QString _summary() const;
    void _set_status(const QString &text, bool loading = false);
    void _add(const QJsonObject &message);
    void _sort();
    void _toast(const QString &text, bool error);

    ChatWindowModel &window_;
    ChatSearchContext context_;
    ClockTimer *debounce_;

    QString chat_id_;
    QList<QJsonObject> messages_;
    QSet<QString> ids_;
    QString query_;
    bool has_more_ = false;
    int pages_ = 0;
    quint64 generation_ = 0;
    // The generation a waiting delay was started for.
    quint64 waiting_ = 0;
    // Moves on at each opening and closing: a page for a search that was closed is dropped.
    quint64 serial_ = 0;
    quint64 page_request_ = 0;
    quint64 next_page_request_ = 0;
    // The last matches found, and the query and list size they were found for.
    mutable QList<QJsonObject> matches_;
    mutable QString matches_query_;
    mutable qsizetype matches_size_ = -1;
    QString status_;
    bool status_loading_ = false;
    View view_ = View::Prompt;
    QList<QJsonObject> results_;
    QString results_query_;
    bool more_visible_ = false;
    bool more_enabled_ = true;
};
