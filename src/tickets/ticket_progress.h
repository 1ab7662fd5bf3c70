#pragma once

#include "platform/ini_store.h"

#include <QFileDevice>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <future>
#include <memory>

class Clock;
class QSemaphore;

// The progress state of tickets_progress.cfg. The app holds one (AppServices owns it) and every
// TicketStore of the app is made over it, so a result saved by the ticket view is what the
// tickets section reads next and no store can write an older copy over another's change. Read
// from the file on first use and kept for the run; every change rewrites the whole file before
// the operation returns.
class TicketProgress {
public:
    static const QString FILE_NAME;
    // Far above any real file (one section per ticket, one key per question); a larger one is
    // damaged or planted and is not read.
    static constexpr qint64 MAX_FILE_BYTES = 8 * 1024 * 1024;
    // Ends the name of a file set aside: "tickets_progress.cfg.20260301T090507.unreadable".
    static const QString UNREADABLE_SUFFIX;

    // A new state of the file at path, shared by the stores made over it. Two states of one
    // file would each write their own copy over the other's: the app opens it once, and
    // screens reach that one through their context. The clock stamps the times; without one
    // the system clock does.
    static std::shared_ptr<TicketProgress> open(const QString &path, Clock *clock = nullptr);
    ~TicketProgress();
    TicketProgress(const TicketProgress &) = delete;
    TicketProgress &operator=(const TicketProgress &) = delete;

    const QString &path() const { return path_; }
    // Starts reading the file on a worker thread, so that the screen that first looks at the
    // progress finds it read instead of reading it then on the GUI thread (a learner's file
    // can hold megabytes). Does nothing once the state is read or a read is on its way.
    void read_ahead();
    // The state is read, or a read ahead has ended: file() answers without reading.
    bool is_read() const;
    // Runs done on the GUI thread once is_read() (at once when it is), unless context is gone.
    void when_read(QObject *context, std::function<void()> done);
    // Reads the file the first time (or takes what the read ahead got, waiting for its end).
    IniFile &file();
    // Writes the whole state; a failure is logged and the state kept, so that the next save
    // writes it all again. A file that stood at the path but could not be read (or was too
    // large to read) is first moved aside under UNREADABLE_SUFFIX, so that the learner's
    // progress in it is never written over; while it cannot be moved, nothing is written.
    QFileDevice::FileError save();
    // The current UTC time as the file keeps it: 2026-03-01T09:05:07.
    QString now_text() const;

private:
    TicketProgress(QString path, Clock *clock);
    QFileDevice::FileError _set_aside_unreadable();
    void _take(IniStore::ReadResult read);
    void _announce();

    QString path_;
    std::unique_ptr<Clock> own_clock_;
    Clock *clock_;
    IniFile file_;
    bool loaded_ = false;
    // The file at the path held progress this state could not read.
    bool unreadable_on_disk_ = false;
    // The read ahead: its result, the end of its worker (released last, so that the state
    // outlives everything the worker touches) and who waits for it.
    std::future<IniStore::ReadResult> ahead_;
    std::shared_ptr<QSemaphore> ahead_done_;
    std::unique_ptr<QObject> announcer_;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
};
