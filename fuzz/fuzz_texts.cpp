// Texts that come from outside as they stand: chat socket frames, QR and sign-in payloads,
// addresses and links, ids that go into request paths.
#include "fuzz_entries.h"
#include "fuzz_support.h"

#include "auth/login_rules.h"
#include "chat/chat_picture_cache.h"
#include "chat/chat_search_rules.h"
#include "chat/conversation.h"
#include "chat/conversation_rules.h"
#include "platform/data_folder.h"
#include "qr/qr_show_rules.h"
#include "schedule/slots_api.h"
#include "security/security_rules.h"
#include "services/api_client.h"
#include "services/api_request.h"
#include "services/chat_api.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "services/session.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_rules.h"

#include <QJsonObject>
#include <QUrl>

namespace {

QStringList lines_of(const QByteArray &input)
{
    return QString::fromUtf8(input).split(QLatin1Char('\n'));
}

} // namespace

namespace FuzzEntries {

void chat_frames(const QByteArray &input)
{
    struct Chat {
        FuzzSupport::QuietSystem system;
        DataFolder data{FuzzSupport::scratch().path()};
        Config config{data, system};
        ApiClient api{config, FuzzSupport::clock(), nullptr};
        ChatClient chat{config, FuzzSupport::clock(), api, nullptr};
    };
    static Chat *shared = new Chat; // one client for the whole run, as the app holds one
    ChatClient &chat = shared->chat;

    // Every message the socket delivers goes into an open conversation, as the window does.
    Conversation conversation;
    conversation.set_my_id(QStringLiteral("u1"));
    const auto place = [&conversation](const QString &, const QJsonObject &message) { conversation.append(message); };
    const QMetaObject::Connection received = QObject::connect(&chat, &ChatClient::message_received, place);
    const QMetaObject::Connection acked = QObject::connect(&chat, &ChatClient::ack_received, place);
    const QMetaObject::Connection edited = QObject::connect(&chat, &ChatClient::message_edited, place);
    for (const QString &frame : lines_of(input))
        chat.receive_text(frame);
    QObject::disconnect(received);
    QObject::disconnect(acked);
    QObject::disconnect(edited);
    FUZZ_CHECK(chat.seen_count() <= ChatClient::MAX_SEEN);
    const QList<QJsonObject> &messages = conversation.messages();
    for (qsizetype i = 1; i < messages.size(); ++i)
        FUZZ_CHECK(!ConversationRules::comes_before(messages.at(i), messages.at(i - 1)));
}

void qr_login(const QByteArray &input)
{
    const QString text = QString::fromUtf8(input);
    (void)Session::_extract_qr_token(text);
    const QJsonObject record = FuzzSupport::json_of(input).toObject();
    const Credentials credentials = QrShowRules::read(record);
    (void)QrShowRules::expiry_text(credentials.otp_expires_at);
    (void)QrShowRules::expiry_text(text);
    (void)QrShowRules::copy_text(credentials);
    (void)QrShowRules::png_text(credentials.png_base64);
    (void)QrShowRules::png_bytes(credentials.png_base64);
    (void)QrShowRules::png_bytes(text);
    const ApiError error = ApiError::from_json(record.value(QStringLiteral("error")).toObject());
    (void)LoginRules::error_text(error);
    (void)LoginRules::totp_error_text(error);
    (void)LoginRules::normalize_recovery_code(text);
    (void)LoginRules::is_app_code(text);
    (void)SecurityRules::is_app_code(text);
    (void)SecurityRules::app_code_to_send(text);
    (void)SecurityRules::looks_like_recovery(text);
    (void)SecurityRules::disable_value(text);
}

void links(const QByteArray &input)
{
    for (const QString &text : lines_of(input)) {
        (void)ContentTabRules::openable_link(text);
        (void)ConversationRules::may_open_link(text);
        (void)ChatApi::attachment_filename(text);
        // A photo is fetched only from an http or https address with a host.
        const QString photo = ChatPictureCache::download_url(text, QStringLiteral("https://school.test"));
        FUZZ_CHECK(photo.isEmpty() || photo.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                   photo.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
        // A search snippet and its highlight stand on any text and query.
        (void)ChatSearchRules::highlight(ChatSearchRules::snippet(text, text.left(3)), text.left(3));
        (void)ChatClient::ws_address(QStringLiteral("wss://school.test/ws"), text);

        // A typed server address, once made usable, stays as it is when typed again.
        const QString address = LoginRules::normalize_address(text);
        if (!address.isEmpty())
            FUZZ_CHECK(LoginRules::normalize_address(address) == address);

        // An id goes into a path as one segment and comes back out as itself.
        const QString segment = ApiRequests::path_segment(text);
        FUZZ_CHECK(!segment.contains(QLatin1Char('/')) && !segment.contains(QLatin1Char('?')) &&
                   !segment.contains(QLatin1Char('#')));
        FUZZ_CHECK(segment != QLatin1String(".") && segment != QLatin1String(".."));
        FUZZ_CHECK(QUrl::fromPercentEncoding(segment.toLatin1()) == text || !text.isValidUtf16());
        if (ApiRequests::usable_path_id(text)) {
            (void)ChatApi::chat_path(text, QStringLiteral("/messages"));
            (void)ChatApi::message_path(text, text);
            (void)SlotsApi::slot_path(text, QStringLiteral("book"));
            (void)ContentApi::material_item_path(text);
            (void)ContentApi::schedule_item_path(text);
        }
    }
}

} // namespace FuzzEntries
