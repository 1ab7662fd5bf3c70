#pragma once

#include "main/app_search.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ClockTimer;
class TicketStore;
struct ShellContext;

// The launcher search's state without its field and card: the query as typed, the debounce of
// typing, the last students and chats fetched for it (one fetch at a time), the results drawn
// from them and the ticket store made on the first search and kept. The matching is
// AppSearch's; the shell draws what results_shown gives and empties its field on cleared.
class ShellSearch : public QObject {
    Q_OBJECT
public:
    static constexpr double SEARCH_DEBOUNCE = 0.35;
    static constexpr int SEARCH_STUDENTS_LIMIT = 20;

    // context must outlive the search (the shell owns both); section_keys gives the shell's
    // resolved keys, the action keys included.
    ShellSearch(const ShellContext &context, std::function<QStringList()> section_keys, QObject *parent = nullptr);
    ~ShellSearch() override;

    // The field's text changed: kept as the query, the debounce restarts, and the results go
    // at once when the text is not searchable.
    void text_changed(const QString &text);
    // The debounce ran out or the field was submitted.
    void run();
    // Drops the query, the lists, the results and any fetch on its way, and says so (cleared,
    // results_hidden); forget() does the same without a word (the field is being built anew).
    void clear();
    void forget();
    // A change of who is signed in starts an empty search; a reload of the same user does not.
    void follow_sign_in();

    const AppSearch::Items &items() const { return items_; }
    bool fetch_running() const { return fetch_running_; }
    QString query() const { return query_; }
    TicketStore *ticket_store();

signals:
    // Draw the card with these results (none: "Ничего не найдено").
    void results_shown(const AppSearch::Items &items);
    void results_hidden();
    // The field is to be emptied without a new search.
    void cleared();

private:
    void _hide();
    void _draw();
    QCoro::Task<> _fetch_lists(QString query);
    QString _owner() const;

    const ShellContext &context_;
    std::function<QStringList()> section_keys_;
    QString query_;
    QJsonArray students_;
    QJsonArray chats_;
    AppSearch::Items items_;
    bool fetch_running_ = false;
    // Moves on whenever the search is emptied (a pick, a theme rebuild, a change of who is
    // signed in): a fetch that ends in a later round keeps nothing of what it got.
    int round_ = 0;
    // Who the lists belong to: the role and the user's id.
    QString owner_;
    ClockTimer *timer_ = nullptr;
    std::unique_ptr<TicketStore> ticket_store_;
};
