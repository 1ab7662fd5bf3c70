#include "settings/cache_reset.h"

#include "schedule/slot_cache.h"
#include "tabs/content_cache.h"

#include <QFile>
#include <QFileInfo>

const QStringList &CacheReset::cache_files()
{
    // Made on first use: the names are statics of other files.
    static const QStringList files = {SlotStore::FILE_NAME, ContentSnapshotFile::FILE_NAME,
                                      ContentQueueFile::FILE_NAME};
    return files;
}

CacheReset::CacheReset(DataFolder data, SlotStore &slot_store, ContentSnapshotFile &content, ContentQueueFile &queue)
    : data_(std::move(data)), slots_(slot_store), content_(content), queue_(queue)
{
}

int CacheReset::unsent_changes() const
{
    return int(slots_.state().pending.size() + queue_.read().queue.size());
}

QStringList CacheReset::reset()
{
    const QFileInfo folder(data_.root());
    if (!folder.isDir() || !folder.isReadable())
        return {};

    QStringList removed;
    // The slot store reads its file once and keeps it in memory: it is emptied whether or not
    // the file is there, or a later change would write the old slots and queue back.
    const bool slots_there = QFile::exists(slots_.path());
    slots_.clear();
    if (slots_there && !QFile::exists(slots_.path()))
        removed << SlotStore::FILE_NAME;
    if (content_.remove_file())
        removed << ContentSnapshotFile::FILE_NAME;
    if (queue_.remove_file())
        removed << ContentQueueFile::FILE_NAME;
    return removed;
}
