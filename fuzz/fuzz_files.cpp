// Local files as a damaged disk or a hand edit may leave them: every store reads what it can,
// and a change queued over such a file is kept by the next start.
#include "fuzz_entries.h"
#include "fuzz_support.h"

#include "chat/chat_local_store.h"
#include "platform/data_folder.h"
#include "platform/ini_store.h"
#include "schedule/slot_cache.h"
#include "settings/settings_store.h"
#include "tabs/content_cache.h"
#include "tickets/ticket_progress.h"
#include "tickets/ticket_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

using FuzzSupport::fresh_file;

namespace {

bool holds_id(const QJsonArray &queue, const QString &key, const QString &id)
{
    for (const QJsonValue &value : queue) {
        if (value.toObject().value(key).toString() == id)
            return true;
    }
    return false;
}

// A catalogue of one ticket with two questions, for the progress target.
const QByteArray kCatalogue = R"({"tickets":[{"id":"t1","title":"Билет 1","category":"AB","questions":[
{"id":"q1","text":"Вопрос","answers":["да","нет"],"correct":0},
{"id":"q2","text":"Вопрос","answers":["да","нет"],"correct":1}]}]})";

// The same sections with the same keys and values; the order of the sections may differ (keys
// outside any section are always written first, wherever they were set).
bool same_content(const IniFile &a, const IniFile &b)
{
    QStringList a_sections = a.sections();
    QStringList b_sections = b.sections();
    a_sections.sort();
    b_sections.sort();
    if (a_sections != b_sections)
        return false;
    for (const QString &section : a_sections) {
        if (a.keys(section) != b.keys(section))
            return false;
        for (const QString &key : a.keys(section)) {
            if (a.value(section, key) != b.value(section, key))
                return false;
        }
    }
    return true;
}

void read_tickets(TicketStore &store)
{
    (void)store.load_catalog();
    const QStringList categories = store.categories();
    for (const QString &category : categories) {
        (void)store.tickets(category);
        (void)store.total_questions(category);
        (void)store.progress_summary(category);
    }
    (void)store.selected_category();
    for (const QJsonValue &ticket : store.tickets()) {
        const QString id = ticket.toObject().value(QStringLiteral("id")).toString();
        (void)store.ticket(id);
        (void)store.best(id);
        for (const QJsonValue &question : store.ticket_questions(id))
            (void)TicketStore::question_image_path(question.toObject());
    }
    (void)store.all_questions();
    (void)store.last_ticket();
    (void)store.speedrun_best(QStringLiteral("classic"));
    (void)store.all_question_stats();
    (void)store.mistake_questions();
    (void)store.progress_summary();
}

} // namespace

namespace FuzzEntries {

void ini_store(const QByteArray &input)
{
    QList<IniFile::Unreadable> unreadable;
    const IniFile file = IniFile::parse(input, &unreadable);
    // What the store writes reads back as the same file, and writing it again changes nothing.
    const QByteArray written = file.to_bytes();
    const IniFile again = IniFile::parse(written);
    FUZZ_CHECK(same_content(again, file));
    FUZZ_CHECK(again.to_bytes() == written);
    // Every value it read can be stored again under a name the writer accepts. (The reader
    // takes a section name up to the line's last "]", so "[a]b]" reads as "a]b"; the writer
    // refuses such a name, which is the safe side.)
    IniFile copy = file;
    for (const QString &section : file.sections()) {
        for (const QString &key : file.keys(section)) {
            if (IniFile::is_storable_name(section, key))
                FUZZ_CHECK(copy.set_value(section, key, file.value(section, key)));
        }
    }
    FUZZ_CHECK(copy == file);
    // Names and texts from the input, stored: whatever the writer accepts reads back as itself
    // and adds no section or key of its own.
    IniFile made;
    int stored = 0;
    for (const QByteArray &line : input.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype cut = text.indexOf(QLatin1Char('='));
        const QString section = cut < 0 ? text : text.left(cut);
        const QString key = cut < 0 ? text : text.mid(cut + 1);
        if (made.set_value(section, key, QJsonValue(text)))
            ++stored;
    }
    const IniFile reread = IniFile::parse(made.to_bytes());
    FUZZ_CHECK(same_content(reread, made));
    int keys = 0;
    for (const QString &section : reread.sections())
        keys += int(reread.keys(section).size());
    FUZZ_CHECK(keys <= stored);
}

void settings_file(const QByteArray &input)
{
    const QString path = fresh_file(QStringLiteral("settings.cfg"), input);
    SettingsStore settings(path, FuzzSupport::clock(), 1);
    (void)settings.has_scale();
    (void)settings.load_scale();
    (void)settings.load_theme_mode();
    (void)settings.vibration_enabled();
    for (const QJsonObject &kind : SettingsStore::notification_kinds())
        (void)settings.notification_enabled(kind.value(QStringLiteral("key")).toString());
    (void)settings.any_notifications_enabled();
    (void)settings.quiet_hours_enabled();
    (void)settings.quiet_from();
    (void)settings.quiet_to();
    (void)settings.quiet_hours_active(600);
    (void)settings.onboarding_done();
    (void)settings.maintenance_enabled();
    (void)settings.pin_enabled();
    (void)settings.pin_failures();
    (void)settings.pin_failed_at_ms();
    (void)settings.verify_pin(QStringLiteral("1234"));
    (void)settings.save_vibration(false);
}

void slot_cache_file(const QByteArray &input)
{
    const QString path = fresh_file(QStringLiteral("slot_cache.cfg"), input);
    QString queued;
    {
        SlotCache cache(SlotStore::create(path, FuzzSupport::clock()));
        (void)cache.owner_id();
        (void)cache.load_snapshot();
        (void)cache.load_students();
        (void)cache.last_sync_at();
        (void)cache.save_snapshot_at();
        (void)cache.merge_local(cache.load_snapshot());
        (void)cache.pending_count();
        queued = cache.enqueue(QJsonObject{{QStringLiteral("kind"), QStringLiteral("book")},
                                           {QStringLiteral("slot_id"), QStringLiteral("s-fuzz")}});
    }
    if (queued.isEmpty())
        return;
    SlotCache reopened(SlotStore::create(path, FuzzSupport::clock()));
    FUZZ_CHECK(holds_id(reopened.pending(), QStringLiteral("id"), queued));
}

void content_files(const QByteArray &input)
{
    // One input for both files: the lists' file, a newline, the queue's file.
    const auto [cache_bytes, queue_bytes] = FuzzSupport::split_first(input);
    fresh_file(ContentSnapshotFile::FILE_NAME, cache_bytes);
    fresh_file(ContentQueueFile::FILE_NAME, queue_bytes);
    const DataFolder data(FuzzSupport::scratch().path());
    QString queued;
    {
        ContentSnapshotFile snapshots(data);
        ContentQueueFile queue(data, FuzzSupport::clock());
        ContentCache cache(snapshots, queue, FuzzSupport::clock());
        (void)cache.owner_id();
        for (const QString &kind : {QStringLiteral("materials"), QStringLiteral("schedule")}) {
            (void)cache.snapshot(QStringLiteral("theory"), kind);
            (void)cache.snapshot_at(QStringLiteral("theory"), kind);
            (void)cache.merge(QStringLiteral("theory"), kind, QJsonArray{});
        }
        (void)cache.latest_snapshot_at(QStringLiteral("theory"));
        (void)cache.pending_for(QStringLiteral("theory"));
        (void)cache.last_sync_at();
        const ContentWritten<QString> written =
            cache.enqueue(QJsonObject{{QStringLiteral("kind"), QStringLiteral("delete_material")},
                                      {QStringLiteral("tab"), QStringLiteral("theory")},
                                      {QStringLiteral("id"), QString()},
                                      {QStringLiteral("target_id"), QStringLiteral("m-fuzz")}});
        if (written.saved.change_kept())
            queued = written.value;
    }
    if (queued.isEmpty())
        return;
    ContentSnapshotFile snapshots(data);
    ContentQueueFile queue(data, FuzzSupport::clock());
    ContentCache cache(snapshots, queue, FuzzSupport::clock());
    FUZZ_CHECK(holds_id(cache.pending(), QStringLiteral("id"), queued));
}

void tickets_catalogue(const QByteArray &input)
{
    const QString catalogue = fresh_file(QStringLiteral("tickets.json"), input);
    QFile::remove(FuzzSupport::scratch().filePath(TicketProgress::FILE_NAME));
    TicketStore store(TicketProgress::open(FuzzSupport::scratch().filePath(TicketProgress::FILE_NAME)), catalogue);
    read_tickets(store);
    for (const QJsonValue &ticket : store.tickets()) {
        const QString id = ticket.toObject().value(QStringLiteral("id")).toString();
        for (const QJsonValue &question : store.questions(id))
            store.record_answer(question.toObject().value(QStringLiteral("id")).toString(), id, false);
        (void)store.save_result(id, 1, 2, 30);
        break;
    }
}

void tickets_progress(const QByteArray &input)
{
    static const QString catalogue = fresh_file(QStringLiteral("fixed_tickets.json"), kCatalogue);
    const QString path = fresh_file(TicketProgress::FILE_NAME, input);
    TicketStore store(TicketProgress::open(path), catalogue);
    read_tickets(store);
    store.record_answer(QStringLiteral("q1"), QStringLiteral("t1"), false);
    (void)store.save_result(QStringLiteral("t1"), 1, 2, 30);
    (void)store.save_speedrun(QStringLiteral("classic"), 3, 4, 2);
    read_tickets(store);
}

void chat_hidden_file(const QByteArray &input)
{
    const QString path = fresh_file(ChatLocalStore::FILE_NAME, input);
    ChatLocalStore store(path, [] { return QStringLiteral("u-fuzz"); });
    for (const QString &chat : {QStringLiteral("c1"), QStringLiteral(""), QStringLiteral("..")})
        (void)store.hidden_ids(chat);
    // Whatever the file held, a hide that says it was kept reads back after a fresh load.
    if (store.hide(QStringLiteral("c1"), QStringLiteral("m-fuzz"))) {
        ChatLocalStore again(path, [] { return QStringLiteral("u-fuzz"); });
        FUZZ_CHECK(again.hidden_ids(QStringLiteral("c1")).contains(QStringLiteral("m-fuzz")));
    }
}

} // namespace FuzzEntries
