#include "platform/data_folder.h"

#include <QDir>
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
    QDir().mkpath(root_);
    return QDir(root_).filePath(name);
}
