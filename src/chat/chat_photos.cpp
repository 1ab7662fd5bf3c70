/*
 * Carries a picked file through to a photo message in the open chat. upload_photo() prepares and
 * posts the file, then passes the returned address to send_photo(), which adds a local echo and
 * sends by socket or REST. The echo is swapped for the server's message by the REST reply or, for
 * a socket send, by _on_ack() through pending_. Each coroutine notes generation_ before it waits
 * and asks _still() afterwards, so that a result for a chat since left does not touch the one now
 * open.
 */
#include "chat/chat_photos.h"

#include "chat/chat_window_model.h"
#include "chat/conversation_rules.h"
#include "platform/clock.h"
#include "platform/photo_image.h"
#include "services/api_request.h"
#include "services/chat_api.h"
#include "services/chat_client.h"
#include "services/toast_sink.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace {

const QString kFileMissing = QStringLiteral("Файл не найден");
const QString kFileUnreadable = QStringLiteral("Не удалось прочитать файл");
const QString kNotPrepared = QStringLiteral("Не удалось подготовить фото");
const QString kNoUrl = QStringLiteral("Сервер не вернул ссылку на фото.");
const QString kImageUrl = QStringLiteral("imageUrl");
const QString kReplyToId = QStringLiteral("replyToId");

// What the worker thread hands back: the prepared photo and the picture the cache gets.
struct Prepared {
    // Tells the two failures apart: false means the file could not be opened or was empty, while
    // true with photo.ok false means its content could not be prepared.
    bool read = false;
    ChatFormat::PreparedPhoto photo;
    PhotoImage picture;
};

Prepared read_and_prepare(const QString &path)
{
    Prepared out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray raw = file.readAll();
    if (raw.isEmpty())
        return out;
    out.read = true;
    out.photo = ChatFormat::prepare_image(raw, QFileInfo(path).fileName());
    // Decoded here to keep that work off the GUI thread as well. If it yields a null picture,
    // remember() skips it and picture_for() downloads the photo instead.
    if (out.photo.ok)
        out.picture = PhotoImage::decode(out.photo.data, "jpeg");
    return out;
}

// The error code upper-cased, and the first matching row.
struct ErrorRow {
    QStringList codes;
    // -1 means the row matches by code alone, as photo_error() compares only statuses from 0 up. 0
    // is a real value here and matches an outcome whose status is 0.
    int status;
    QString text;
};

const QList<ErrorRow> &error_rows()
{
    // Order matters, since the first row that matches by code or by status wins: CHAT_FORBIDDEN
    // with status 422 would get the text of the 422 row, which stands earlier.
    static const QList<ErrorRow> rows{
        {{QStringLiteral("PAYLOAD_TOO_LARGE")}, 413, QStringLiteral("Фото больше 2 МБ — выберите изображение меньше.")},
        {{QStringLiteral("VALIDATION_ERROR")},
         422,
         QStringLiteral("Поддерживаются только изображения JPEG, PNG и WebP.")},
        {{QStringLiteral("CHAT_FORBIDDEN")}, -1, QStringLiteral("Нет доступа к этому чату.")},
        {{QStringLiteral("RATE_LIMITED")}, -1, QStringLiteral("Слишком часто. Подождите немного и повторите.")},
        {{QStringLiteral("TIMEOUT"), QStringLiteral("NETWORK_ERROR"), QStringLiteral("NETWORK")},
         0,
         QStringLiteral("Нет связи с сервером. Проверьте интернет и повторите.")},
    };
    return rows;
}

} // namespace

// `context` is moved from, so route_ must read context_.api, which relies on context_ being
// declared before route_ in the class. The base address is asked for at each download rather than
// stored, with the API client's own as the fallback.
ChatPhotos::ChatPhotos(ChatWindowModel &window, ChatPhotoContext context, QObject *parent)
    : QObject(parent), window_(window), context_(std::move(context)), route_(context_.api), pictures_([this] {
          if (context_.base_url)
              return context_.base_url();
          return route_.client() ? route_.client()->base_url() : QString();
      })
{
    // Opening, leaving, a guest or a vanished chat: what was under way belongs to another chat.
    connect(&window_, &ChatWindowModel::message_state_reset, this, [this] {
        // Makes _still() false for every coroutine now waiting, and leaves a late ack without an
        // entry to match. uploading_ stays as it is, because the running upload clears it when it
        // resumes.
        ++generation_;
        pending_.clear();
    });
    if (ChatClient *chat = context_.chat)
        connect(chat, &ChatClient::ack_received, this, &ChatPhotos::_on_ack);
}

ChatPhotos::~ChatPhotos() = default;

void ChatPhotos::set_api_hook(ApiHook hook)
{
    route_.set_hook(std::move(hook));
}

bool ChatPhotos::may_attach() const
{
    // A context without can_chat counts as not allowed.
    return !uploading_ && !window_.chat_id().isEmpty() && !window_.vanished() && context_.can_chat &&
        context_.can_chat();
}

bool ChatPhotos::_still(quint64 generation, const QString &chat_id) const
{
    // The id alone is not enough: if the user leaves a chat and opens the same one again, the ids
    // match, but generation_ has gone from, say, 4 to 5 and the old work is dropped.
    return generation == generation_ && chat_id == window_.chat_id() && !window_.vanished();
}

void ChatPhotos::_set_uploading(bool uploading)
{
    if (uploading_ == uploading)
        return;
    uploading_ = uploading;
    emit uploading_changed(uploading);
}

void ChatPhotos::_toast(const QString &text) const
{
    if (context_.toasts)
        context_.toasts->show(ToastKind::Error, text);
}

// The code is compared in upper case, so "rate_limited" finds its row. With no row matching, the
// server's own message is shown, and a general text if that is blank.
QString ChatPhotos::photo_error(const ApiOutcome &outcome)
{
    const QString code = outcome.error.code.toUpper();
    for (const ErrorRow &row : error_rows()) {
        if (row.codes.contains(code) || (row.status >= 0 && outcome.status == row.status))
            return row.text;
    }
    const QString message = outcome.error.message.trimmed();
    return message.isEmpty() ? QStringLiteral("Не удалось загрузить фото.") : message;
}

// `path` is taken by value because the coroutine outlives the caller's argument once it waits.
QCoro::Task<> ChatPhotos::upload_photo(QString path)
{
    if (!may_attach() || path.trimmed().isEmpty())
        co_return;
    if (!QFileInfo::exists(path)) {
        _toast(kFileMissing);
        co_return;
    }
    // Busy from the read on: preparing a large photo takes a moment off the GUI thread, and a
    // second pick meanwhile would start a second upload.
    _set_uploading(true);
    const QString chat_id = window_.chat_id();
    const quint64 generation = generation_;
    // Becomes null if this object is destroyed during a wait, so it is tested after each co_await
    // before any member is used.
    QPointer<ChatPhotos> self(this);
    const Prepared prepared = co_await QtConcurrent::run(read_and_prepare, path);
    if (!self)
        co_return;
    // From here on every exit of a living object must clear uploading_, or may_attach() would
    // refuse photos from then on. Problems with the file itself are reported even if the chat has
    // changed meanwhile.
    if (!prepared.read) {
        _set_uploading(false);
        _toast(kFileUnreadable);
        co_return;
    }
    if (!prepared.photo.ok) {
        _set_uploading(false);
        _toast(prepared.photo.error.isEmpty() ? kNotPrepared : prepared.photo.error);
        co_return;
    }
    if (!_still(generation, chat_id)) {
        _set_uploading(false);
        co_return;
    }
    const ChatFormat::PreparedPhoto &photo = prepared.photo;
    const QJsonObject payload =
        ChatFormat::attachment_payload(photo.data, photo.mime.isEmpty() ? QStringLiteral("image/jpeg") : photo.mime,
                                       photo.filename.isEmpty() ? QStringLiteral("photo.jpg") : photo.filename);
    window_.set_hint(QStringLiteral("Фото %1 — отправляем…").arg(ChatFormat::size_text(photo.size)), false, true);
    const ApiCall call = ApiRequests::usable_path_id(chat_id)
        ? ApiCall::post(ChatApi::chat_path(chat_id, QStringLiteral("/attachments")), payload)
        : ApiCall::unsendable();
    const ApiOutcome outcome = co_await route_.send(call);
    if (!self)
        co_return;
    // Cleared before the chat is checked, since the flag belongs to this object and not to one
    // chat. If the chat has changed, the uploaded address is dropped, no message is sent, and the
    // hint is left to the new chat.
    _set_uploading(false);
    if (!_still(generation, chat_id))
        co_return;
    window_.set_hint(QString());
    if (!outcome.ok) {
        _toast(photo_error(outcome));
        co_return;
    }
    const QString url = ChatReplies::attachment_url(outcome.data);
    if (url.isEmpty()) {
        _toast(kNoUrl);
        co_return;
    }
    // The row of the new message shows the photo from the prepared bytes, without a download.
    pictures_.remember(url, prepared.picture);
    // uploading_ is already false, so another photo can be picked while this message is still
    // being sent.
    co_await send_photo(chat_id, url);
}

QJsonObject ChatPhotos::new_local_message(const QString &image_url)
{
    const QJsonObject user = context_.user ? context_.user() : QJsonObject();
    const qint64 ms = context_.clock ? context_.clock->monotonic_ms() : 0;
    const QDateTime now = context_.clock ? context_.clock->utc_now() : QDateTime::currentDateTimeUtc();
    // The counter keeps ids apart within one millisecond, or when no clock is given and `ms` is 0:
    // the third echo made at 5000 ms is "local-5000-3". The time is converted to UTC first because
    // the "Z" is added by hand.
    QJsonObject echo{
        {QStringLiteral("id"), QStringLiteral("local-%1-%2").arg(ms).arg(++local_seq_)},
        {QStringLiteral("chatId"), window_.chat_id()},
        {QStringLiteral("senderId"), trimmed_text_of(user.value(QStringLiteral("id")))},
        {QStringLiteral("senderName"), text_of(user.value(QStringLiteral("fullName")))},
        {QStringLiteral("text"), QString()},
        {QStringLiteral("createdAt"), now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z')},
        {QStringLiteral("readBy"), QJsonArray()},
        {kImageUrl, image_url},
    };
    return echo;
}

QCoro::Task<> ChatPhotos::send_photo(QString chat_id, QString image_url)
{
    // With the current generation passed in, this tests only that `chat_id` is still the open chat
    // and has not vanished.
    if (!_still(generation_, chat_id))
        co_return;
    const QString reply_to = context_.reply_to_id ? context_.reply_to_id().trimmed() : QString();
    QJsonObject echo = new_local_message(image_url);
    if (!reply_to.isEmpty()) {
        echo.insert(kReplyToId, reply_to);
        const QJsonObject quote = context_.reply_quote ? context_.reply_quote() : QJsonObject();
        if (!quote.isEmpty())
            echo.insert(QStringLiteral("replyTo"), quote);
    }
    // Only after the id and the quote have been read above, since clearing ends the reply they
    // come from.
    if (context_.clear_reply)
        context_.clear_reply();
    const QString local_id = echo.value(QStringLiteral("id")).toString();
    Conversation &conversation = window_.conversation();
    conversation.add_echo({local_id, QString(), image_url});
    conversation.append(echo);
    emit window_.scroll_to_bottom_requested();

    ChatClient *chat = context_.chat;
    if (chat && chat->is_connected_ws()) {
        const QString client_id = chat->send_message(chat_id, QString(), image_url, reply_to);
        // An empty client id means the socket did not take the message; control then falls through
        // to REST with the same echo, so the photo appears once.
        if (!client_id.isEmpty()) {
            // The coroutine ends here without an answer; _on_ack() later uses this pair to find
            // the echo.
            pending_.append({client_id, local_id});
            window_.send_watch().watch(local_id, client_id);
            co_return;
        }
    }
    QJsonObject body{{kImageUrl, image_url}};
    if (!reply_to.isEmpty())
        body.insert(kReplyToId, reply_to);
    const quint64 generation = generation_;
    QPointer<ChatPhotos> self(this);
    const ApiCall call = ApiRequests::usable_path_id(chat_id)
        ? ApiCall::post(ChatApi::chat_path(chat_id, QStringLiteral("/messages")), body)
        : ApiCall::unsendable();
    const ApiOutcome outcome = co_await route_.send(call);
    // After a change of chat neither success nor failure is shown, as the echo belonged to the
    // conversation left behind.
    if (!self || !_still(generation, chat_id))
        co_return;
    if (!outcome.ok) {
        window_.conversation().mark_failed(local_id);
        window_.set_hint(QStringLiteral("Не удалось отправить фото: %1").arg(ConversationRules::error_text(outcome)),
                         true);
        co_return;
    }
    const QJsonObject stored = ChatReplies::sent_message(outcome.data);
    // A successful reply that holds no message gives nothing to put in the echo's place, so the
    // echo is marked failed.
    if (stored.isEmpty()) {
        window_.conversation().mark_failed(local_id);
        co_return;
    }
    window_.conversation().replace_local(local_id, stored);
    emit window_.scroll_to_bottom_requested();
}

void ChatPhotos::_on_ack(const QString &client_id, const QJsonObject &message)
{
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const QPair<QString, QString> &entry) { return entry.first == client_id; });
    // An ack for anything but a photo still pending here is ignored, as is a second ack for the
    // same photo.
    if (it == pending_.end())
        return;
    // Copied before erase(), which invalidates `it`.
    const QString local_id = it->second;
    pending_.erase(it);
    const QString chat_id = trimmed_text_of(message.value(QStringLiteral("chatId")));
    // An ack without a chat id is taken to be for the open chat, which holds because pending_ is
    // emptied whenever the message state is reset.
    if (window_.chat_id().isEmpty() || (!chat_id.isEmpty() && chat_id != window_.chat_id()))
        return;
    window_.conversation().replace_local(local_id, message);
    emit window_.scroll_to_bottom_requested();
}
