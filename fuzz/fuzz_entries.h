#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The entry functions of the fuzz targets. Each takes one input as the fuzzer hands it over and
// drives one parser (and what reads its result) through it; a crash, a sanitizer report or a
// broken invariant (FUZZ_CHECK) is a finding. The same functions replay the seed corpus and
// every input that ever crashed in the normal test build, so a mended fault stays mended.
namespace FuzzEntries {

using Entry = void (*)(const QByteArray &input);

struct Target {
    QString name; // the folder under fuzz/corpus and fuzz/crashes, the suffix of fuzz_<name>
    Entry entry;
};

// Every target; a new parser gets a row here, a seed folder and nothing else.
const QList<Target> &targets();
const Target *find(const QString &name);

// Server JSON into the record readers.
void session_reply(const QByteArray &input);
void slot_records(const QByteArray &input);
void content_records(const QByteArray &input);
void chat_records(const QByteArray &input);
void staff_records(const QByteArray &input);
void security_records(const QByteArray &input);
// Local files: the INI store and the stores that read their files through it.
void ini_store(const QByteArray &input);
void settings_file(const QByteArray &input);
void chat_hidden_file(const QByteArray &input);
void slot_cache_file(const QByteArray &input);
void content_files(const QByteArray &input);
void tickets_catalogue(const QByteArray &input);
void tickets_progress(const QByteArray &input);
// Texts from outside: chat socket frames, QR and login payloads, links and addresses.
void chat_frames(const QByteArray &input);
void qr_login(const QByteArray &input);
void links(const QByteArray &input);

} // namespace FuzzEntries

// An invariant every input must keep; a broken one aborts, which the fuzzer reports as a crash.
[[noreturn]] void fuzz_failed(const char *what, const char *file, int line);
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            fuzz_failed(#condition, __FILE__, __LINE__);                                                               \
    } while (false)
