#pragma once

#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcChatHidden)

class IniFileCache;

// chat_hidden.cfg: the messages each user hid for themselves on this device. One section per
// user ("user_<id>", "user_guest" without one), one key per chat holding its hidden ids sorted
// in plain text order. Every call reads the file as it stands (the parsed copy is kept only
// while the file is unchanged on disk) and uses the section of the user signed in at that
// moment. The app holds one store for the file.
class ChatLocalStore {
public:
    static inline const QString FILE_NAME = QStringLiteral("chat_hidden.cfg");
    // The signed-in user's id, "" for nobody.
    using UserId = std::function<QString()>;

    ChatLocalStore(QString path, UserId user_id);
    ~ChatLocalStore();
    ChatLocalStore(const ChatLocalStore &) = delete;
    ChatLocalStore &operator=(const ChatLocalStore &) = delete;

    static QString section_for(const QString &user_id);

    // Empty for a blank chat id, a missing file, section or key.
    QSet<QString> hidden_ids(const QString &chat_id);
    // The writers answer whether the file now holds what was asked: true when nothing needed
    // writing, false when the write failed (logged with its cause) or the chat id cannot be a
    // key of the file.
    bool hide(const QString &chat_id, const QString &message_id);
    bool hide_many(const QString &chat_id, const QStringList &message_ids);
    // The chat keeps its key with an empty list.
    bool clear(const QString &chat_id);
    // Deletes the whole file.
    bool clear_all();

private:
    bool _write(const QString &chat_id, const QSet<QString> &ids);

    std::unique_ptr<IniFileCache> file_;
    UserId user_id_;
};
