#pragma once

#include "chat/chat_format.h"
#include "chat/chat_picture_cache.h"
#include "services/api_call.h"
#include "services/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class ChatClient;
class ChatWindowModel;
class Clock;
class ToastSink;

// What the photo flow needs of the app beside the window's model.
struct ChatPhotoContext {
    ApiClient *api = nullptr;
    ChatClient *chat = nullptr;
    Clock *clock = nullptr;
    ToastSink *toasts = nullptr;
    std::function<QJsonObject()> user;
    std::function<bool()> can_chat;
    // The API's base address, for photo paths.
    std::function<QString()> base_url;
    // The reply being composed: its target's id and quote, and clearing it; empty for none.
    std::function<QString()> reply_to_id;
    std::function<QJsonObject()> reply_quote;
    std::function<void()> clear_reply;
};

// Sending photos into the open chat and the pictures the conversation shows: a picked file is
// read and prepared off the GUI thread, uploaded as an attachment of the chat, and the address
// the server returns goes out as a photo message (over the socket when it is open, else by
// REST), with a local echo meanwhile. One upload at a time; a reply is used only while the chat
// it was asked for is still the open one.
class ChatPhotos : public QObject {
    Q_OBJECT
public:
    static inline const QString PHOTO_FILTERS = QStringLiteral("*.jpg, *.jpeg, *.png, *.webp ; Изображения");
    static inline const QStringList PHOTO_PATTERNS{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                                   QStringLiteral("*.png"), QStringLiteral("*.webp")};
    static inline const QString PHOTO_FILTER_LABEL = QStringLiteral("Изображения");
    static inline const QString PICKER_TITLE = QStringLiteral("Выберите фото");

    ChatPhotos(ChatWindowModel &window, ChatPhotoContext context, QObject *parent = nullptr);
    ~ChatPhotos() override;

    void set_api_hook(ApiHook hook);
    ChatPictureCache &pictures() { return pictures_; }
    bool uploading() const { return uploading_; }
    // A photo may be picked now: a chat is open and there, the user may chat, nothing uploads.
    bool may_attach() const;

    // Reads, prepares and uploads the file, then sends the photo message. Returns when done.
    QCoro::Task<> upload_photo(QString path);
    QCoro::Task<> send_photo(QString chat_id, QString image_url);
    static QString photo_error(const ApiOutcome &outcome);
    // The echo shown until the server's copy of a photo message comes.
    QJsonObject new_local_message(const QString &image_url);

signals:
    // Started or ended an upload: the attach button follows.
    void uploading_changed(bool uploading);

private:
    bool _still(quint64 generation, const QString &chat_id) const;
    void _set_uploading(bool uploading);
    void _toast(const QString &text) const;
    void _on_ack(const QString &client_id, const QJsonObject &message);

    ChatWindowModel &window_;
    ChatPhotoContext context_;
    ApiRoute route_;
    ChatPictureCache pictures_;
    bool uploading_ = false;
    // Moves on whenever the window opens or leaves a chat.
    quint64 generation_ = 0;
    int local_seq_ = 0;
    // Socket sends of photos not yet acknowledged: client id, echo id, in sending order.
    QList<QPair<QString, QString>> pending_;
};
