// Server JSON into every record reader: each reply shape a reader meets, then what the screens
// read out of the records it gave.
#include "fuzz_entries.h"
#include "fuzz_support.h"

#include "chat/chat_list_rules.h"
#include "chat/chat_unread.h"
#include "chat/conversation.h"
#include "chat/conversation_rules.h"
#include "platform/data_folder.h"
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"
#include "security/security_records.h"
#include "security/security_rules.h"
#include "services/api_outcome.h"
#include "services/chat_api.h"
#include "services/session.h"
#include "staff/staff_records.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_rules.h"

#include <QJsonArray>
#include <QJsonObject>

using FuzzSupport::json_of;

namespace {

// The reply as the API client hands it over: a success with the body, and a failure with the
// body's error record, so that both readers of an outcome see it.
QList<ApiOutcome> outcomes_of(const QJsonValue &body)
{
    ApiOutcome ok;
    ok.ok = true;
    ok.status = 200;
    ok.data = body;
    ApiOutcome failed;
    // Carries the same body as the success, so code that looks into the data of a failed reply
    // gets the fuzzed JSON too.
    failed.status = 409;
    failed.data = body;
    // Qt's toObject() turns anything that is not an object into an empty one. A body that is a
    // list, or whose "error" is a string or absent, therefore still reaches ApiError::from_json,
    // as an empty record.
    failed.error = ApiError::from_json(body.toObject().value(QStringLiteral("error")).toObject());
    return {ok, failed};
}

// Every record a reply may hold: the body itself when it is one, and each of its array members
// and object values that is one.
QList<QJsonObject> records_in(const QJsonValue &body)
{
    QList<QJsonObject> records;
    // Numbers, strings, nulls and nested arrays are dropped here, so callers can use each entry as
    // an object without testing it.
    const auto take = [&records](const QJsonValue &value) {
        if (value.isObject())
            records.append(value.toObject());
    };
    take(body);
    if (body.isArray()) {
        for (const QJsonValue &item : body.toArray())
            take(item);
    }
    // Goes one level deeper than the array case, because a reply object may wrap its list.
    // {"items":[{},{}],"slot":{}} gives four records: the body, the two items and the slot. An
    // object inside "slot" would not be collected.
    if (body.isObject()) {
        for (const QJsonValue &item : body.toObject()) {
            take(item);
            if (item.isArray()) {
                for (const QJsonValue &inner : item.toArray())
                    take(inner);
            }
        }
    }
    return records;
}

} // namespace

namespace FuzzEntries {

// Treats one input as an error reply, a login reply and a QR text in turn. The QR reader takes the
// decoded text when the JSON is a string and the raw bytes as UTF-8 otherwise, so input of another
// shape reaches it as well.
void session_reply(const QByteArray &input)
{
    const QJsonValue body = json_of(input);
    const QJsonObject reply = body.toObject();
    const ApiError error = ApiError::from_json(reply.value(QStringLiteral("error")).toObject());
    // Compares two results of the reader, not the reader with the raw input: fields that from_json
    // ignores or replaces cannot fail the check, but anything it keeps must survive to_json.
    FUZZ_CHECK(ApiError::from_json(error.to_json()) == error);

    // The vault and the data folder are declared before the session they are passed to, so they
    // are destroyed after it.
    FuzzSupport::NullVault vault;
    const DataFolder data(FuzzSupport::scratch().path());
    Session session(data, vault, FuzzSupport::clock());
    // Must come before the getters below, which are there to read the state that a fuzzed login
    // leaves behind.
    session.save_login(reply);
    (void)session.role();
    (void)session.tab_keys();
    (void)session.can_chat();
    (void)session.can_manage_users();
    (void)session.can_create_teachers();
    (void)session.can_create_admins();
    (void)session.can_view_applications();
    (void)session.take_redirect(false);
    (void)Session::_extract_qr_token(body.isString() ? body.toString() : QString::fromUtf8(input));
}

void slot_records(const QByteArray &input)
{
    const QJsonValue body = json_of(input);
    for (const ApiOutcome &outcome : outcomes_of(body))
        (void)SlotRecords::read_slot_list(outcome);
    // Gathers candidates from three sources, so one slot may be listed several times. That costs
    // only repeated work, as the loop below changes nothing in the list.
    QJsonArray all = SlotRecords::slots_of(body);
    for (const QJsonValue &value : SlotRecords::records_of(body))
        all.append(value);
    for (const QJsonObject &record : records_in(body))
        all.append(record);
    for (const QJsonValue &value : all) {
        // A member that is not an object becomes an empty record here, which puts the field
        // readers through the case where every key is missing.
        const QJsonObject slot = value.toObject();
        (void)SlotRecords::status_of(slot);
        (void)SlotRecords::is_lesson(slot);
        (void)SlotRecords::holds_booking(slot);
        (void)SlotRecords::rating_of(slot);
        (void)SlotRecords::teacher_name(slot);
        (void)SlotRecords::student_name(slot);
        (void)SlotRecords::moment_key(slot);
        (void)SlotRecords::starts_at(slot);
        (void)SlotRecords::without_client_keys(slot);
        (void)SlotRecords::student_record_name(slot);
        // Date and time come from the record as they are, so reopened() and local_id() must cope
        // with texts that are no date or time at all.
        const QString date = SlotRecords::field(slot, QStringLiteral("date"));
        const QString time = SlotRecords::field(slot, QStringLiteral("time"));
        (void)SlotRecords::reopened(body, date, time);
        const QString local = SlotRecords::local_id(date, time);
        (void)SlotRecords::is_local_id(local);
        (void)SlotCacheRules::normalize_op(slot, 0, QStringLiteral("op-1"));
        (void)SlotCacheRules::read_time(slot.value(QStringLiteral("saved_at")));
    }
    (void)SlotRecords::bookable_students(SlotRecords::students_of(body));
    const QJsonObject stats = SlotRecords::stats_of(body);
    (void)SlotRecords::stats_count(stats, QStringLiteral("total"));
    (void)SlotRecords::stats_cancellations(stats);
    // The cache keeps lists as JSON texts: what it writes must read back as the same list.
    const QJsonArray listed = SlotCacheRules::read_list(body);
    (void)SlotCacheRules::list_is_damaged(body);
    // The expected side is the list read_list already returned, not the body, so entries it left
    // out of the body do not count as a mismatch. An empty list has to survive the trip as well.
    FUZZ_CHECK(SlotCacheRules::read_list(SlotCacheRules::list_text(listed)) == listed);
}

void content_records(const QByteArray &input)
{
    const QJsonValue body = json_of(input);
    // The same body is read under each key whatever it holds, so the readers also meet replies
    // that lack the key they are asked for.
    for (const QString &key : {QStringLiteral("materials"), QStringLiteral("schedule"), QStringLiteral("items")}) {
        (void)ContentReplies::extract_items(body, key);
        for (const ApiOutcome &outcome : outcomes_of(body)) {
            (void)ContentReplies::read_items(outcome, key);
            (void)ContentReplies::error_code(outcome);
            (void)ContentReplies::is_drop(outcome);
            (void)ContentReplies::is_retryable(outcome);
            (void)ContentReplies::error_text(outcome.error);
        }
    }
    (void)ContentReplies::error_text(body);
    // Nothing sorts the records by kind: each one goes through both the material and the lesson
    // readers, so either must accept the other's fields.
    for (const QJsonObject &record : records_in(body)) {
        (void)ContentRecords::material_title(record);
        (void)ContentRecords::lesson_title(record);
        (void)ContentRecords::status_chip(record.value(QStringLiteral("status")));
        // A missing or non-string "startsAt" gives an empty string, so the date formatters run on
        // empty text as well as on malformed dates.
        const QString starts = record.value(QStringLiteral("startsAt")).toString();
        (void)ContentRecords::format_iso(starts);
        (void)ContentRecords::format_when(starts, record.value(QStringLiteral("endsAt")).toString());
        (void)ContentRecords::iso_parts(starts);
        (void)ContentTabRules::material_card(record);
        (void)ContentTabRules::lesson_card(record);
        (void)ContentTabRules::owner_id(record);
        (void)ContentApi::change_call(record, QStringLiteral("theory"));
        // Pairs each record with both outcomes of the whole reply: three records make six calls.
        for (const ApiOutcome &outcome : outcomes_of(body))
            (void)ContentApi::delete_already_done(record, outcome);
    }
}

void chat_records(const QByteArray &input)
{
    const QJsonValue body = json_of(input);
    const QJsonArray chats = ChatReplies::chats(body);
    (void)ChatUnread::unread_chat_count(chats);
    (void)ChatUnread::unread_message_count(chats);
    for (const QJsonValue &chat : chats) {
        // The search text is made from the row's own preview, so query_of() and matches() work on
        // fuzzed text rather than on a fixed word.
        const ChatRow row = ChatListRules::chat_row(chat.toObject());
        (void)ChatListRules::matches(row, ChatListRules::query_of(row.preview));
        (void)ChatUnread::unread_of(chat.toObject());
    }
    for (const QJsonValue &peer : ChatReplies::peers(body)) {
        (void)ChatListRules::peer_row(peer.toObject());
        (void)ChatListRules::peer_title(peer.toObject());
    }
    for (const ApiOutcome &outcome : outcomes_of(body)) {
        (void)ChatReplies::direct_chat(outcome);
        (void)ChatReplies::lacks_call(outcome);
        (void)ConversationRules::error_text(outcome);
        (void)ConversationRules::is_not_found(outcome);
    }
    (void)ChatReplies::sent_message(body);
    (void)ChatReplies::deleted_message(body);
    (void)ChatReplies::bulk_delete(body);
    (void)ChatReplies::attachment_url(body);

    // A page into the conversation: whatever the page holds, the window keeps each id once
    // and in order.
    const ChatReplies::MessagePage page = ChatReplies::messages_page(body);
    Conversation conversation;
    conversation.set_my_id(QStringLiteral("u1"));
    conversation.set_peer_record_id(QStringLiteral("u2"));
    conversation.merge(page.messages);
    // The second merge brings the same page again, as a repeated load would, so the conversation
    // has to deal with messages it has already been given.
    conversation.merge(page.messages);
    // These records may repeat messages of the page or be no messages at all, since the body
    // itself and its wrapper objects are among them.
    for (const QJsonObject &record : records_in(body))
        conversation.append(record);
    const QList<QJsonObject> &messages = conversation.messages();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QJsonObject &message = messages.at(i);
        (void)ConversationRules::delivery_state(message, conversation.my_id(), conversation.peer_id());
        const QJsonObject quote = ConversationRules::quote_snapshot(message);
        (void)ConversationRules::quote_author(quote, conversation.my_id());
        (void)ConversationRules::quote_body(quote);
        (void)ConversationRules::is_deleted(message);
        // The first message has no neighbour to compare with. For three messages the pairs checked
        // are 1 with 0 and 2 with 1, which is enough to catch a step backwards anywhere in the
        // list.
        if (i > 0)
            FUZZ_CHECK(!ConversationRules::comes_before(message, messages.at(i - 1)));
    }
    (void)conversation.oldest_id();
    (void)conversation.newest_id();
}

void staff_records(const QByteArray &input)
{
    const QJsonValue body = json_of(input);
    QList<QJsonObject> records = StaffRecords::list_entries(body);
    records += StaffRecords::students_of(body);
    // Adds objects from the reply whether or not they describe a person, so the staff readers meet
    // foreign records too. The combined count, repeats included, is what total_of() receives
    // below.
    records += records_in(body);
    (void)StaffRecords::total_of(body, int(records.size()));
    for (const QJsonObject &record : records) {
        (void)StaffRecords::active(record);
        (void)StaffRecords::role_caption(record);
        (void)StaffRecords::mode_of_role(StaffRecords::text(record, QStringLiteral("role")));
        (void)StaffRecords::credentials_for(body.toObject(), record);
        // The id is fuzzed text, and the three call builders below have to take it whatever
        // characters it holds.
        const QString id = StaffRecords::text(record, QStringLiteral("id"));
        (void)StaffRecords::edit_call(id, record);
        (void)StaffRecords::delete_call(id, true);
        (void)StaffRecords::credentials_call(id);
    }
    (void)StaffRecords::credentials_after_create(body, QStringLiteral("Имя"));
    for (const ApiOutcome &outcome : outcomes_of(body)) {
        (void)StaffRecords::staff_error_text(outcome);
        (void)StaffRecords::editor_error_text(outcome);
    }
}

void security_records(const QByteArray &input)
{
    const QJsonValue body = json_of(input);
    const TwoFactorStatus status = TwoFactorStatus::from_json(body, true, 10);
    // Holds for any number the reply carries: a negative count must not come out of the reader.
    FUZZ_CHECK(status.recovery_left >= 0);
    (void)TwoFactorSetup::from_json(body);
    const LoginJournalPage page = LoginJournalPage::from_json(body, 20, 0);
    // Whatever paging the reply claims, the page read from it must be usable: offset 0 with limit
    // 20 passes, while limit 0 or offset -1 aborts the run.
    FUZZ_CHECK(page.offset >= 0 && page.limit >= 1);
    for (const LoginAuditEntry &entry : page.items)
        (void)SecurityRules::result_chip(entry.result);
    // Both outcomes are needed here, since the error text is also asked for when the reply was a
    // success.
    for (const ApiOutcome &outcome : outcomes_of(body))
        (void)SecurityRules::error_text(outcome, QStringLiteral("Ошибка"));
}

} // namespace FuzzEntries
