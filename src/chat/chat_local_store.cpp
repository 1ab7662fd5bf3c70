/*
 * Sets of hidden message ids are read from and written to one ini file through IniFileCache, with
 * no copy of the ids kept in the store. A read turns the stored list into a set; hiding adds to
 * that set and saves only if it grew. The section is worked out anew on each access, so a change
 * of user takes effect at the next call.
 */
#include "chat/chat_local_store.h"

#include "platform/ini_store.h"
#include "services/chat_api.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>

Q_LOGGING_CATEGORY(lcChatHidden, "zorvel.chat")

namespace {

// Far above the ids of every chat of a school; a larger file is damaged or planted.
constexpr qint64 MAX_FILE_BYTES = 8 * 1024 * 1024;

// A QSet has no fixed order; sorting makes equal sets give the same list in the file.
QStringList sorted(const QSet<QString> &ids)
{
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

ChatLocalStore::ChatLocalStore(QString path, UserId user_id)
    : file_(std::make_unique<IniFileCache>(std::move(path), MAX_FILE_BYTES)), user_id_(std::move(user_id))
{
}

// Defined here because the header only forward-declares IniFileCache, and unique_ptr needs the
// complete type to delete it.
ChatLocalStore::~ChatLocalStore() = default;

QString ChatLocalStore::section_for(const QString &user_id)
{
    const QString id = user_id.trimmed();
    // " 42 " gives "user_42"; a blank id gives "user_guest".
    return QStringLiteral("user_") + (id.isEmpty() ? QStringLiteral("guest") : id);
}

QSet<QString> ChatLocalStore::hidden_ids(const QString &chat_id)
{
    const QString chat = chat_id.trimmed();
    QSet<QString> ids;
    if (chat.isEmpty())
        return ids;
    // A missing value is no array, so toArray yields an empty list and the result is an empty set.
    const QJsonValue stored = file_->file().value(section_for(user_id_ ? user_id_() : QString()), chat);
    // Any list is taken: numbers and other scalars as their text; blanks are dropped.
    for (const QJsonValue &entry : stored.toArray()) {
        const QString id = ChatRecords::trimmed_text_of(entry);
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

bool ChatLocalStore::hide(const QString &chat_id, const QString &message_id)
{
    return hide_many(chat_id, {message_id});
}

bool ChatLocalStore::hide_many(const QString &chat_id, const QStringList &message_ids)
{
    const QString chat = chat_id.trimmed();
    if (chat.isEmpty())
        return true;
    QSet<QString> ids = hidden_ids(chat);
    const qsizetype before = ids.size();
    for (const QString &id : message_ids) {
        if (!id.trimmed().isEmpty())
            ids.insert(id.trimmed());
    }
    // Ids are only ever added, so an equal size means an equal set: with "a" and "b" stored,
    // hiding "b" again writes nothing and answers true.
    return ids.size() == before || _write(chat, ids);
}

bool ChatLocalStore::clear(const QString &chat_id)
{
    const QString chat = chat_id.trimmed();
    return chat.isEmpty() || _write(chat, {});
}

bool ChatLocalStore::clear_all()
{
    const QString &path = file_->path();
    // A file that is already missing counts as cleared. Removing it drops the hidden ids of every
    // user, not just the current one.
    if (!QFile::exists(path) || QFile::remove(path))
        return true;
    qCWarning(lcChatHidden, "чат: не удалось удалить %s", qPrintable(path));
    return false;
}

bool ChatLocalStore::_write(const QString &chat_id, const QSet<QString> &ids)
{
    // The whole file is saved back, so the change is made on top of its current contents to keep
    // the other users' sections and other chats' keys.
    IniFile file = file_->file();
    const QString section = section_for(user_id_ ? user_id_() : QString());
    if (!file.set_value(section, chat_id, QJsonArray::fromStringList(sorted(ids)))) {
        qCWarning(lcChatHidden, "чат: скрытые сообщения чата не сохранить: его id не годится в ключ файла");
        return false;
    }
    const QFileDevice::FileError error = file_->save(file);
    if (error == QFileDevice::NoError)
        return true;
    qCWarning(lcChatHidden, "чат: не удалось сохранить %s (код %d)", qPrintable(file_->path()), int(error));
    return false;
}
