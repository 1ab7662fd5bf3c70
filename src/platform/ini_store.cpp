#include "platform/ini_store.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcFiles, "zorvel.files")

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

std::optional<QJsonValue> parse_literal(QByteArrayView text)
{
    // QJsonDocument reads only arrays and objects, so a scalar is read as a one-element array.
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

QByteArray literal_of(const QJsonValue &value)
{
    const QByteArray wrapped =
        QJsonDocument(QJsonArray{value.isUndefined() ? QJsonValue() : value}).toJson(QJsonDocument::Compact);
    return wrapped.sliced(1, wrapped.size() - 2);
}

} // namespace

IniFile IniFile::parse(const QByteArray &bytes, QList<Unreadable> *unreadable)
{
    IniFile file;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    QString section;
    bool skipping = false;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;

        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(line);
        const bool header = line.startsWith('[');
        if (header) {
            // The keys under an unreadable header must not slip into the section before it.
            skipping = decoder.hasError() || !line.endsWith(']');
            if (skipping)
                continue;
            section = decoded.mid(1, decoded.size() - 2).trimmed();
            // "[]" goes back to the keys outside any section, which are there only while they
            // hold a key: an empty one is never written, so it must not be read either.
            if (!section.isEmpty() && !file.find(section)) {
                file.section_index_.insert(section, file.sections_.size());
                file.sections_.append(Section{section, {}, {}});
            }
            continue;
        }
        if (skipping || decoder.hasError())
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromUtf8(line.first(eq)).trimmed();
        const QByteArrayView literal = line.sliced(eq + 1).trimmed();
        // A key the writer could not put back as a key line (after a stray byte order mark,
        // "[x" reads as a key here but as a broken header once rewritten, hiding every key
        // after it) is dropped like any other line that is not one.
        if (key.isEmpty() || !is_storable_name(QString(), key))
            continue;
        const auto value = parse_literal(literal);
        if (!value) {
            if (unreadable)
                unreadable->append(Unreadable{section, key});
            continue;
        }
        file.put(section, key, *value, literal.toByteArray());
    }
    return file;
}

QByteArray IniFile::to_bytes() const
{
    // Keys outside any section can only be read back from the top of the file.
    QList<const Section *> ordered;
    for (const Section &s : sections_) {
        if (s.name.isEmpty())
            ordered.prepend(&s);
        else
            ordered.append(&s);
    }
    QByteArray out;
    bool first = true;
    for (const Section *section : ordered) {
        const Section &s = *section;
        if (s.name.isEmpty() && s.entries.isEmpty())
            continue;
        if (!first)
            out.append('\n');
        first = false;
        if (!s.name.isEmpty())
            out.append('[').append(s.name.toUtf8()).append("]\n");
        for (const Entry &entry : s.entries)
            out.append(entry.key.toUtf8()).append('=').append(entry.literal).append('\n');
    }
    return out;
}

bool IniFile::write_to(QIODevice *device) const
{
    const QByteArray bytes = to_bytes();
    return device->write(bytes) == bytes.size();
}

bool IniFile::is_empty() const
{
    return sections_.isEmpty();
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : sections_)
        names.append(s.name);
    return names;
}

bool IniFile::has_section(const QString &section) const
{
    return find(section) != nullptr;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = find(section)) {
        for (const auto &entry : s->entries)
            names.append(entry.key);
    }
    return names;
}

bool IniFile::has_key(const QString &section, const QString &key) const
{
    return !value(section, key).isUndefined();
}

QJsonValue IniFile::value(const QString &section, const QString &key, const QJsonValue &fallback) const
{
    if (const Section *s = find(section)) {
        const auto at = s->index.constFind(key);
        if (at != s->index.constEnd())
            return s->entries.at(*at).value;
    }
    return fallback;
}

bool IniFile::is_storable_name(const QString &section, const QString &key)
{
    const auto line_safe = [](const QString &text) {
        return text == text.trimmed() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    };
    if (!line_safe(section) || section.contains(QLatin1Char(']')))
        return false;
    if (key.isEmpty() || !line_safe(key) || key.contains(QLatin1Char('=')))
        return false;
    // A key outside any section may open the file, where a leading U+FEFF reads as the byte
    // order mark and is dropped; no key may start with one.
    return !key.startsWith(QLatin1Char('[')) && !key.startsWith(QLatin1Char(';')) &&
        !key.startsWith(QLatin1Char('#')) && !key.startsWith(QChar(0xFEFF));
}

bool IniFile::set_value(const QString &section, const QString &key, const QJsonValue &value)
{
    if (!is_storable_name(section, key))
        return false;
    put(section, key, value, literal_of(value));
    return true;
}

void IniFile::put(const QString &section, const QString &key, const QJsonValue &value, QByteArray literal)
{
    Section *s = find(section);
    if (!s) {
        section_index_.insert(section, sections_.size());
        sections_.append(Section{section, {}, {}});
        s = &sections_.last();
    }
    const auto at = s->index.constFind(key);
    if (at != s->index.constEnd()) {
        Entry &entry = s->entries[*at];
        entry.value = value;
        entry.literal = std::move(literal);
        return;
    }
    s->index.insert(key, s->entries.size());
    s->entries.append(Entry{key, value, std::move(literal)});
}

void IniFile::remove_key(const QString &section, const QString &key)
{
    Section *s = find(section);
    if (!s || !s->index.contains(key))
        return;
    s->entries.removeIf([&](const Entry &entry) { return entry.key == key; });
    reindex(*s);
}

void IniFile::remove_section(const QString &section)
{
    if (!section_index_.contains(section))
        return;
    sections_.removeIf([&](const Section &s) { return s.name == section; });
    reindex();
}

void IniFile::reindex(Section &section)
{
    section.index.clear();
    for (qsizetype i = 0; i < section.entries.size(); ++i)
        section.index.insert(section.entries.at(i).key, i);
}

void IniFile::reindex()
{
    section_index_.clear();
    for (qsizetype i = 0; i < sections_.size(); ++i)
        section_index_.insert(sections_.at(i).name, i);
}

IniFile::Section *IniFile::find(const QString &section)
{
    const auto at = section_index_.constFind(section);
    return at == section_index_.constEnd() ? nullptr : &sections_[*at];
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    return const_cast<IniFile *>(this)->find(section);
}

namespace IniStore {

std::optional<IniFile> load(const QString &path, QList<IniFile::Unreadable> *unreadable)
{
    ReadResult result = read(path, MAX_SETTINGS_BYTES);
    if (result.state == State::TooLarge)
        qCWarning(lcFiles, "Файл больше допустимого и не прочитан: %s (%lld байт)", qUtf8Printable(path), result.size);
    if (result.state != State::Read)
        return std::nullopt;
    if (unreadable)
        unreadable->append(result.unreadable);
    return std::move(result.file);
}

QByteArray read_limited(QIODevice &device, qint64 max_bytes)
{
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray bytes;
    const qint64 wanted = qMax<qint64>(0, max_bytes) + 1;
    while (bytes.size() < wanted) {
        const QByteArray chunk = device.read(qMin(kChunk, wanted - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes.append(chunk);
    }
    return bytes;
}

ReadResult read(const QString &path, qint64 max_bytes)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return result;
    result.size = info.size();
    if (!info.isFile()) {
        result.state = State::Unreadable;
        return result;
    }
    if (info.size() > max_bytes) {
        result.state = State::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.state = State::Unreadable;
        return result;
    }
    // The size may have changed since it was looked at: never read past the limit.
    const QByteArray bytes = read_limited(file, max_bytes);
    if (file.error() != QFileDevice::NoError) {
        result.state = State::Unreadable;
        return result;
    }
    if (bytes.size() > max_bytes) {
        result.state = State::TooLarge;
        result.size = bytes.size();
        return result;
    }
    result.state = State::Read;
    result.size = bytes.size();
    result.file = IniFile::parse(bytes, &result.unreadable);
    return result;
}

QString set_aside(const QString &path, const QDateTime &utc_now)
{
    const QString stem =
        path + QStringLiteral(".bad-") + utc_now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, target))
        return {};
    QFile::setPermissions(target, kOwnerOnly);
    return target;
}

QFileDevice::FileError save(const QString &path, const IniFile &file)
{
    return write_atomically(path, [&file](QIODevice *device) { return file.write_to(device); });
}

QFileDevice::FileError write_atomically(const QString &path, const std::function<bool(QIODevice *)> &serialize)
{
    // A link put in the place of a file would have its target overwritten and narrowed to the
    // owner: whatever it points at is not ours to change, so neither is touched.
    if (QFileInfo(path).isSymLink()) {
        qCWarning(lcFiles, "Запись через символическую ссылку отклонена: %s", qUtf8Printable(path));
        return QFileDevice::OpenError;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.error() == QFileDevice::NoError ? QFileDevice::OpenError : out.error();
    // Qt's commit() goes on to replace the old file even when flushing the last buffered bytes
    // failed (a full disk, a size limit), leaving a truncated file in its place: the flush is
    // therefore checked here, while the old file can still be kept.
    if (!serialize(&out) || !out.flush() || out.error() != QFileDevice::NoError) {
        const QFileDevice::FileError error =
            out.error() == QFileDevice::NoError ? QFileDevice::WriteError : out.error();
        out.cancelWriting();
        return error;
    }
    // The data folder's files are the user's alone (tokens aside, they hold the PIN's hash and
    // the user's profile); the new file is narrowed before it takes the old one's place.
    out.setPermissions(kOwnerOnly);
    if (!out.commit())
        return out.error() == QFileDevice::NoError ? QFileDevice::WriteError : out.error();
    QFile::setPermissions(path, kOwnerOnly);
    return QFileDevice::NoError;
}

} // namespace IniStore

IniFileCache::IniFileCache(QString path, qint64 max_bytes) : path_(std::move(path)), max_bytes_(max_bytes) {}

IniFileCache::Stamp IniFileCache::_stamp() const
{
    const QFileInfo info(path_);
    Stamp stamp;
    stamp.exists = info.exists() || info.isSymLink();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
        stamp.changed = info.metadataChangeTime();
    }
    return stamp;
}

void IniFileCache::_refresh()
{
    const Stamp now = _stamp();
    if (loaded_ && now == stamp_ && current_.state != IniStore::State::Unreadable)
        return;
    stamp_ = now;
    loaded_ = true;
    current_ = IniStore::read(path_, max_bytes_);
}

const IniFile &IniFileCache::file()
{
    _refresh();
    return current_.file;
}

IniStore::State IniFileCache::state()
{
    _refresh();
    return current_.state;
}

const QList<IniFile::Unreadable> &IniFileCache::unreadable()
{
    _refresh();
    return current_.unreadable;
}

bool IniFileCache::is_unreadable(const QString &section, const QString &key)
{
    return unreadable().contains(IniFile::Unreadable{section, key});
}

void IniFileCache::release_value(const QString &section, const QString &key)
{
    if (loaded_ && current_.file.has_key(section, key))
        current_.file.set_value(section, key, QString());
}

QFileDevice::FileError IniFileCache::save(const IniFile &file)
{
    if (!may_save())
        return QFileDevice::OpenError;
    const QFileDevice::FileError error = IniStore::save(path_, file);
    adopt_write(file, error);
    return error;
}

bool IniFileCache::may_save()
{
    _refresh();
    return current_.state != IniStore::State::Unreadable && current_.state != IniStore::State::TooLarge;
}

void IniFileCache::adopt_write(const IniFile &file, QFileDevice::FileError error)
{
    if (error == QFileDevice::NoError) {
        current_.state = IniStore::State::Read;
        current_.file = file;
        current_.unreadable.clear();
        stamp_ = _stamp();
        current_.size = stamp_.size;
    } else {
        loaded_ = false; // whatever is on disk now is read again
    }
}
