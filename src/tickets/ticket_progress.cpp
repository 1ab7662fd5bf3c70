/*
 * Loads the progress file once, on the first file() call or ahead of it on a pool thread, and
 * writes it back whole on save(). Both ways of loading end in _take(), which fills file_ and sets
 * loaded_. The worker passes its result through a future and queues _announce() to the thread of
 * announcer_, where the waiting callbacks run.
 */
#include "tickets/ticket_progress.h"

#include "platform/clock.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThreadPool>

#include <chrono>
#include <utility>

Q_LOGGING_CATEGORY(lcTicketProgress, "zorvel.tickets")

const QString TicketProgress::FILE_NAME = QStringLiteral("tickets_progress.cfg");
const QString TicketProgress::UNREADABLE_SUFFIX = QStringLiteral(".unreadable");

std::shared_ptr<TicketProgress> TicketProgress::open(const QString &path, Clock *clock)
{
    return std::shared_ptr<TicketProgress>(new TicketProgress(QFileInfo(path).absoluteFilePath(), clock));
}

TicketProgress::TicketProgress(QString path, Clock *clock) : path_(std::move(path))
{
    if (!clock) {
        own_clock_ = std::make_unique<SystemClock>();
        clock = own_clock_.get();
    }
    clock_ = clock;
}

TicketProgress::~TicketProgress()
{
    // Blocks until the worker is done, since it still uses announcer_; without a read ahead there
    // is no semaphore to wait for.
    if (ahead_done_)
        ahead_done_->acquire();
}

void TicketProgress::read_ahead()
{
    if (loaded_ || ahead_.valid())
        return;
    announcer_ = std::make_unique<QObject>();
    ahead_done_ = std::make_shared<QSemaphore>();
    // std::promise cannot be copied; holding it by shared pointer keeps the lambda copyable.
    auto promise = std::make_shared<std::promise<IniStore::ReadResult>>();
    ahead_ = promise->get_future();
    QObject *announcer = announcer_.get();
    QThreadPool::globalInstance()->start([path = path_, promise, announcer, done = ahead_done_, this] {
        promise->set_value(IniStore::read(path, MAX_FILE_BYTES));
        QMetaObject::invokeMethod(
            announcer, [this] { _announce(); }, Qt::QueuedConnection);
        // Must stay last: the destructor may go on as soon as this is released.
        done->release();
    });
}

bool TicketProgress::is_read() const
{
    return loaded_ || (ahead_.valid() && ahead_.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

void TicketProgress::when_read(QObject *context, std::function<void()> done)
{
    if (loaded_ || !ahead_.valid()) {
        done();
        return;
    }
    waiting_.append({QPointer<QObject>(context), std::move(done)});
}

void TicketProgress::_announce()
{
    // Emptied before the loop, so a callback that calls when_read() does not change the list being
    // walked.
    const auto waiting = std::exchange(waiting_, {});
    for (const auto &[context, done] : waiting) {
        if (context)
            done();
    }
}

void TicketProgress::_take(IniStore::ReadResult read)
{
    loaded_ = true;
    // Missing, unreadable or oversized: progress starts empty and the next save makes the file.
    if (read.state == IniStore::State::Read)
        file_ = std::move(read.file);
    unreadable_on_disk_ = read.state == IniStore::State::Unreadable || read.state == IniStore::State::TooLarge;
}

IniFile &TicketProgress::file()
{
    // get() works only once per future; loaded_, set in _take(), prevents a second call.
    if (!loaded_)
        _take(ahead_.valid() ? ahead_.get() : IniStore::read(path_, MAX_FILE_BYTES));
    return file_;
}

QFileDevice::FileError TicketProgress::_set_aside_unreadable()
{
    if (!unreadable_on_disk_)
        return QFileDevice::NoError;
    const QFileInfo info(path_);
    // exists() is false for a link whose target is gone, so links are tested separately.
    if (info.exists() || info.isSymLink()) {
        // Named by the time it was set aside, so that an earlier one is never replaced.
        const QString stamp = clock_->utc_now().toUTC().toString(QStringLiteral("yyyyMMddTHHmmss"));
        QFile file(path_);
        // A failed rename must never come back as NoError, or save() would write over the file.
        if (!file.rename(path_ + QLatin1Char('.') + stamp + UNREADABLE_SUFFIX))
            return file.error() == QFileDevice::NoError ? QFileDevice::RenameError : file.error();
    }
    unreadable_on_disk_ = false;
    return QFileDevice::NoError;
}

QFileDevice::FileError TicketProgress::save()
{
    // Loads first, as saving an unread state would replace the stored progress with an empty one.
    file();
    QFileDevice::FileError error = _set_aside_unreadable();
    if (error == QFileDevice::NoError)
        error = IniStore::save(path_, file_);
    if (error != QFileDevice::NoError)
        qCWarning(lcTicketProgress, "TicketStore: не удалось сохранить прогресс (код %d)", int(error));
    return error;
}

QString TicketProgress::now_text() const
{
    return clock_->utc_now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}
