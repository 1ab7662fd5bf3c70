#include "platform/data_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

DataFolder::DataFolder(QString root) : root_(std::move(root)) {}

DataFolder DataFolder::from_environment()
{
    const QString overridden = qEnvironmentVariable("ZORVEL_DATA_DIR");
    if (!overridden.isEmpty())
        return DataFolder(QDir(overridden).absolutePath());
    return DataFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString DataFolder::file_path(const QString &name) const
{
    // A folder made here is the user's alone; one that was there (ZORVEL_DATA_DIR may name any)
    // keeps its permissions.
    if (!QDir(root_).exists() && QDir().mkpath(root_))
        QFile::setPermissions(root_,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    return QDir(root_).filePath(name);
}
