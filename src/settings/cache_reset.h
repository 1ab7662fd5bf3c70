#pragma once

#include "platform/data_folder.h"

#include <QString>
#include <QStringList>

class ContentQueueFile;
class ContentSnapshotFile;
class SlotStore;

// The cache reset of the settings: it deletes the slot cache, the content lists and the
// content queue through the app's one store of each file, so that no store still holding the
// old data in memory writes it back afterwards. Two of the files also hold changes made
// without a connection and not yet sent; unsent_changes() counts them for the confirmation.
class CacheReset {
public:
    // The files, in the order they are deleted.
    static const QStringList &cache_files();

    CacheReset(DataFolder data, SlotStore &slot_store, ContentSnapshotFile &content, ContentQueueFile &queue);

    // The slot and content changes the reset would throw away.
    int unsent_changes() const;
    // Deletes the files and returns those it deleted; a file counts only when it was there and
    // is gone afterwards. Nothing is deleted when the data folder cannot be opened.
    QStringList reset();

private:
    DataFolder data_;
    SlotStore &slots_;
    ContentSnapshotFile &content_;
    ContentQueueFile &queue_;
};
