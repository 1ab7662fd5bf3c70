/*
 * Gives the fuzz entries their shared helpers and the table that maps a target name to its entry
 * function. LLVMFuzzerInitialize looks its name up once through find() and keeps the function
 * pointer for the run. The scratch folder, the clock and the table are function-local statics,
 * built on first use, so references and pointers to them stay good from one input to the next.
 */
#include "fuzz_support.h"

#include "fuzz_entries.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

void fuzz_failed(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "fuzz invariant broken: %s (%s:%d)\n", what, file, line);
    std::abort();
}

namespace FuzzSupport {

// QJsonDocument holds only an array or an object at the top, so an empty input or a bare number
// such as 5 is a parse error and comes back as a string value.
QJsonValue json_of(const QByteArray &input)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QString::fromUtf8(input));
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QJsonValue::Null);
}

// For "ab\ncd" the cut is 2, which gives "ab" and "cd"; the newline belongs to neither part. Later
// newlines stay in the second part.
std::pair<QByteArray, QByteArray> split_first(const QByteArray &input)
{
    const qsizetype cut = input.indexOf('\n');
    if (cut < 0)
        return {input, QByteArray()};
    return {input.left(cut), input.mid(cut + 1)};
}

const QDir &scratch()
{
    static QTemporaryDir folder;
    // Must follow the line above, since it takes its path from that folder. QTemporaryDir deletes
    // the folder when the statics are destroyed at normal exit.
    static const QDir dir(folder.path());
    return dir;
}

// Truncate drops what an earlier input left under the same name. The QFile closes on return, so a
// reader opening the path sees the whole content. The path is returned even if the open failed.
QString fresh_file(const QString &name, const QByteArray &bytes)
{
    const QString path = scratch().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

Clock &clock()
{
    static SystemClock clock;
    return clock;
}

QCoro::Task<TokenVault::Result> NullVault::read(QString key)
{
    Q_UNUSED(key);
    co_return Result{Status::NotFound, {}, 0};
}

// Reports success but keeps nothing: a read after a write still answers NotFound.
QCoro::Task<TokenVault::Result> NullVault::write(QString key, QString value)
{
    Q_UNUSED(key);
    Q_UNUSED(value);
    co_return Result{Status::Ok, {}, 0};
}

QCoro::Task<TokenVault::Result> NullVault::remove(QString key)
{
    Q_UNUSED(key);
    co_return Result{Status::Ok, {}, 0};
}

} // namespace FuzzSupport

namespace FuzzEntries {

const QList<Target> &targets()
{
    static const QList<Target> all = {
        {QStringLiteral("session_reply"), session_reply},
        {QStringLiteral("slot_records"), slot_records},
        {QStringLiteral("content_records"), content_records},
        {QStringLiteral("chat_records"), chat_records},
        {QStringLiteral("staff_records"), staff_records},
        {QStringLiteral("security_records"), security_records},
        {QStringLiteral("ini_store"), ini_store},
        {QStringLiteral("settings_file"), settings_file},
        {QStringLiteral("chat_hidden_file"), chat_hidden_file},
        {QStringLiteral("slot_cache_file"), slot_cache_file},
        {QStringLiteral("content_files"), content_files},
        {QStringLiteral("tickets_catalogue"), tickets_catalogue},
        {QStringLiteral("tickets_progress"), tickets_progress},
        {QStringLiteral("chat_frames"), chat_frames},
        {QStringLiteral("qr_login"), qr_login},
        {QStringLiteral("links"), links},
    };
    return all;
}

// The pointer leads into the static list, so it stays valid after the call. Matching is exact, and
// an unknown name gives nullptr, on which the fuzzer's initialisation aborts.
const Target *find(const QString &name)
{
    for (const Target &target : targets()) {
        if (target.name == name)
            return &target;
    }
    return nullptr;
}

} // namespace FuzzEntries
