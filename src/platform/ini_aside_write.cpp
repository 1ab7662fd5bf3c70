/*
 * Builds and saves an ini file on a worker thread, one write at a time, and hands the outcome over
 * once.
 */
#include "platform/ini_aside_write.h"

#include <QtConcurrent>

void IniAsideWrite::start(const QString &path, std::function<IniFile()> make, QList<Key> released)
{
    // Waits for a running write and drops any result not yet taken.
    take(true);
    future_ = QtConcurrent::run([path, make = std::move(make), released = std::move(released)] {
        Written written;
        written.file = make();
        written.error = IniStore::save(path, written.file);
        // Blanked only in the returned copy, after a successful save; the file on disk keeps the
        // values.
        if (written.error == QFileDevice::NoError) {
            for (const Key &key : released) {
                if (written.file.has_key(key.first, key.second))
                    written.file.set_value(key.first, key.second, QString());
            }
        }
        return written;
    });
}

std::optional<IniAsideWrite::Written> IniAsideWrite::take(bool wait)
{
    if (!future_.isValid() || (!wait && !future_.isFinished()))
        return std::nullopt;
    Written written = future_.result();
    // Reset so that the next take() finds nothing.
    future_ = QFuture<Written>();
    return written;
}
