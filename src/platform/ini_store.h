#pragma once

#include <QDateTime>
#include <QFileDevice>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QIODevice;

// A sectioned key-value file. Lines are "[section]" or "key=<JSON literal>": text in double
// quotes with JSON escapes, numbers, true/false, null, arrays and objects in compact JSON.
// Sections and keys keep the order in which they were read or first set, and sections and
// keys that no caller knows survive a rewrite.
class IniFile {
public:
    // A "key=value" line whose value is no JSON literal ("id=R-M-1" for "id=\"R-M-1\""): the
    // mistake a hand-edited file makes most, which its reader may want to point out.
    struct Unreadable {
        QString section;
        QString key;
        bool operator==(const Unreadable &other) const = default;
    };

    // Reads what it can: lines that are not UTF-8, not "[section]" and not "key=literal" are
    // dropped, so the next write is a clean file. Dropped key lines are listed in unreadable.
    static IniFile parse(const QByteArray &bytes, QList<Unreadable> *unreadable = nullptr);
    QByteArray to_bytes() const;
    bool write_to(QIODevice *device) const;

    bool is_empty() const;
    QStringList sections() const;
    bool has_section(const QString &section) const;
    QStringList keys(const QString &section) const;
    bool has_key(const QString &section, const QString &key) const;
    QJsonValue value(const QString &section, const QString &key,
                     const QJsonValue &fallback = QJsonValue(QJsonValue::Undefined)) const;
    // A section or key that could not be read back as itself (a line break, "=" in a key, "]"
    // in a section, a leading comment or header mark, white space at either end) is refused
    // with false, so that no caller can split a line or start a section of its own.
    bool set_value(const QString &section, const QString &key, const QJsonValue &value);
    static bool is_storable_name(const QString &section, const QString &key);
    void remove_key(const QString &section, const QString &key);
    void remove_section(const QString &section);

    bool operator==(const IniFile &other) const { return sections_ == other.sections_; }

private:
    struct Entry {
        QString key;
        QJsonValue value;
        // The value as it is written: kept from the file or made once when the value is set,
        // so that rewriting a file re-serializes only what changed.
        QByteArray literal;
        bool operator==(const Entry &other) const { return key == other.key && value == other.value; }
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> index; // key -> position in entries
        bool operator==(const Section &other) const { return name == other.name && entries == other.entries; }
    };
    void put(const QString &section, const QString &key, const QJsonValue &value, QByteArray literal);
    Section *find(const QString &section);
    const Section *find(const QString &section) const;
    static void reindex(Section &section);
    void reindex();

    // Looked up by name, so that reading a file of many keys stays linear.
    QList<Section> sections_;
    QHash<QString, qsizetype> section_index_;
};

namespace IniStore {

// The largest settings.cfg read: far above any real one; a larger file is damaged or planted.
constexpr qint64 MAX_SETTINGS_BYTES = 4 * 1024 * 1024;

// The file as it stands; nullopt when it does not exist, cannot be read or is larger than
// MAX_SETTINGS_BYTES (logged). The key lines that parsing dropped are listed in unreadable.
std::optional<IniFile> load(const QString &path, QList<IniFile::Unreadable> *unreadable = nullptr);

enum class State {
    Read, // read (an empty file included)
    Absent, // no file at the path
    Unreadable, // a file is there but cannot be read: it must not be written over
    TooLarge, // larger than the reader accepts: it must not be written over either
};
struct ReadResult {
    State state = State::Absent;
    IniFile file; // empty unless read
    qint64 size = 0;
    QList<IniFile::Unreadable> unreadable; // the key lines parsing dropped
};
// Tells a missing file from one that is there but cannot be read or is too large.
ReadResult read(const QString &path, qint64 max_bytes);
// What the device holds from its position on, but never more than max_bytes + 1 bytes (one
// past the limit, so that the caller can tell a file over it). Memory grows with what is read:
// QIODevice::read(n) sets aside and clears all n bytes first, a limit's worth for every file.
QByteArray read_limited(QIODevice &device, qint64 max_bytes);
// Rewrites the whole file atomically. Returns QFileDevice::NoError, or the error code for the
// "(код %d)" warnings; on failure the old file is left whole.
QFileDevice::FileError save(const QString &path, const IniFile &file);
// Copies a damaged file beside itself as "<name>.bad-<UTC time>" before its damaged part is
// written over, so that what it held can still be looked at. Returns the copy's path, empty
// when no copy could be made.
QString set_aside(const QString &path, const QDateTime &utc_now);
// The transport under save(): serialize writes into the device and returns false on a failed
// write, in which case nothing replaces the old file.
QFileDevice::FileError write_atomically(const QString &path, const std::function<bool(QIODevice *)> &serialize);

} // namespace IniStore

// One parsed copy of one file, kept for its owner and read again only when the file changed
// on disk (another size or time stamp), as when another store of the app wrote it. A file that
// is there but unreadable or too large is never written over; the owner's defaults apply.
class IniFileCache {
public:
    IniFileCache(QString path, qint64 max_bytes);

    const QString &path() const { return path_; }
    // The file as it stands now, empty when it is absent, unreadable or too large.
    const IniFile &file();
    IniStore::State state();
    // The key lines of the file as read that were not "key=<JSON literal>".
    const QList<IniFile::Unreadable> &unreadable();
    bool is_unreadable(const QString &section, const QString &key);
    // Writes the whole file; refuses (QFileDevice::OpenError) when the file on disk could
    // not be read, so that its contents are not replaced by defaults.
    QFileDevice::FileError save(const IniFile &file);
    // Whether save() would write: not over a file on disk that could not be read.
    bool may_save();
    // Takes the outcome of a write the owner made elsewhere with IniStore::save (on a worker,
    // for a large file): on success `file` is what the disk now holds, as after save(); on a
    // failure the file is read again when next asked for.
    void adopt_write(const IniFile &file, QFileDevice::FileError error);
    // Lets the parsed copy hold an empty text in place of a key's value, for an owner that keeps
    // that value itself and writes it with every save: a large value is then not held twice.
    // The key keeps its place in the file.
    void release_value(const QString &section, const QString &key);

private:
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const Stamp &other) const = default;
    };
    Stamp _stamp() const;
    void _refresh();

    QString path_;
    qint64 max_bytes_;
    bool loaded_ = false;
    Stamp stamp_;
    IniStore::ReadResult current_;
};

// One key of one file, declared once with its type and default so that readers and writers
// never spell it twice. A stored value of another type reads as the default.
template <typename T>
struct IniField {
    const char *section;
    const char *key;
    T fallback;

    T read(const IniFile &file) const;
    void write(IniFile &file, const T &value) const;
};

namespace ini_detail {
template <typename T>
T from_json(const QJsonValue &value, const T &fallback);
template <>
inline QString from_json(const QJsonValue &v, const QString &f)
{
    return v.isString() ? v.toString() : f;
}
template <>
inline bool from_json(const QJsonValue &v, const bool &f)
{
    return v.isBool() ? v.toBool() : f;
}
template <>
inline double from_json(const QJsonValue &v, const double &f)
{
    return v.isDouble() ? v.toDouble() : f;
}
// A number past the 64-bit range (1e300 written by hand) has no integer; casting it would be
// undefined, so it reads as the default. Integers Qt holds exactly keep every digit.
template <>
inline qint64 from_json(const QJsonValue &v, const qint64 &f)
{
    if (!v.isDouble())
        return f;
    const double d = v.toDouble();
    return v.toInteger(d >= -0x1p63 && d < 0x1p63 ? qint64(d) : f);
}
template <>
inline int from_json(const QJsonValue &v, const int &f)
{
    return v.isDouble() ? v.toInt(f) : f;
}
template <>
inline QJsonObject from_json(const QJsonValue &v, const QJsonObject &f)
{
    return v.isObject() ? v.toObject() : f;
}
template <>
inline QJsonArray from_json(const QJsonValue &v, const QJsonArray &f)
{
    return v.isArray() ? v.toArray() : f;
}
template <>
inline QJsonValue from_json(const QJsonValue &v, const QJsonValue &f)
{
    return v.isUndefined() ? f : v;
}
} // namespace ini_detail

template <typename T>
T IniField<T>::read(const IniFile &file) const
{
    return ini_detail::from_json<T>(file.value(QString::fromLatin1(section), QString::fromLatin1(key)), fallback);
}

template <typename T>
void IniField<T>::write(IniFile &file, const T &value) const
{
    file.set_value(QString::fromLatin1(section), QString::fromLatin1(key), QJsonValue(value));
}
