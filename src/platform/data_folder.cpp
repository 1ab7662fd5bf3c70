/*
 * Decides where the app's local files live, creates the folders on first use and clears out
 * leftovers of interrupted writes. Paths are built from one root fixed at construction. Asking for
 * a path also creates the folder behind it, but not the file.
 */
#include "platform/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

DataFolder::DataFolder(QString root) : root_(std::move(root)) {}

DataFolder DataFolder::from_environment()
{
    const QString overridden = qEnvironmentVariable("ZORVEL_DATA_DIR");
    // Made absolute at once, so a later change of working directory does not move the folder.
    if (!overridden.isEmpty())
        return DataFolder(QDir(overridden).absolutePath());
    return DataFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

namespace {

void make_private_folder(const QString &path)
{
    // A folder made here is the user's alone; one that was there (ZORVEL_DATA_DIR may name any)
    // keeps its permissions.
    if (!QDir(path).exists() && QDir().mkpath(path))
        QFile::setPermissions(path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

QString DataFolder::file_path(const QString &name) const
{
    make_private_folder(root_);
    return QDir(root_).filePath(name);
}

QString DataFolder::folder_path(const QString &name) const
{
    // The root goes first: otherwise mkpath() would create it as a mere parent of the inner
    // folder, without the owner-only permissions.
    make_private_folder(root_);
    const QString path = QDir(root_).filePath(name);
    make_private_folder(path);
    return path;
}

int DataFolder::remove_stale_temporaries(const QStringList &folders) const
{
    // The atomic writer's temporary files: the final name, a dot and six letters or digits.
    static const QRegularExpression temporary(QStringLiteral("^.+\\.(cfg|ics|txt)\\.[A-Za-z0-9]{6}$"));
    int removed = 0;
    QStringList places{root_};
    for (const QString &folder : folders)
        places.append(QDir(root_).filePath(folder));
    for (const QString &place : std::as_const(places)) {
        const QDir dir(place);
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            // "app.cfg.a1B2c3" matches, while "app.cfg" and "app.json.a1B2c3" stay. Links are
            // skipped whatever their name.
            if (entry.isSymLink() || !temporary.match(entry.fileName()).hasMatch())
                continue;
            // Files that cannot be removed are left out of the count.
            if (QFile::remove(entry.absoluteFilePath()))
                ++removed;
        }
    }
    return removed;
}
