#pragma once

#include "security/security_context.h"
#include "security/security_records.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

// The login journal card's state and its page loads: one page of the school's sign-in and
// security events at a time, newest first, with the last good page kept on show when a load
// fails. One load at a time; nothing of it is stored.
class LoginJournalModel : public QObject {
    Q_OBJECT
public:
    static constexpr int PAGE_SIZE = 20;

    explicit LoginJournalModel(SecurityContext context, QObject *parent = nullptr);

    // A target of 0 or more becomes the offset; a negative one loads the page on show again.
    // Does nothing for a refused user or while a load runs.
    QCoro::Task<> load(int target_offset = -1);
    QCoro::Task<> refresh() { return load(-1); }
    QCoro::Task<> newer();
    QCoro::Task<> older();
    void shut() { shut_ = true; }

    bool loading() const { return loading_; }
    // Whether a page has ever loaded: until then the caption says "Загрузка…".
    bool loaded_once() const { return loaded_once_; }
    const QList<LoginAuditEntry> &entries() const { return entries_; }
    int total() const { return total_; }
    int limit() const { return limit_; }
    int offset() const { return offset_; }
    // The error line's text; empty while hidden.
    QString error_text() const { return error_; }
    QString caption() const { return caption_; }
    bool can_refresh() const { return !loading_; }
    bool can_go_newer() const;
    bool can_go_older() const;

signals:
    void changed();
    // A page was rendered (the rows changed), after `changed`.
    void page_shown();

private:
    SecurityContext context_;
    bool shut_ = false;
    bool loading_ = false;
    bool loaded_once_ = false;
    // Until the first reply both page buttons stay off, whatever the numbers say.
    bool answered_ = false;
    QList<LoginAuditEntry> entries_;
    int total_ = 0;
    int limit_ = PAGE_SIZE;
    int offset_ = 0;
    QString error_;
    QString caption_ = QStringLiteral("Загрузка…");
};
