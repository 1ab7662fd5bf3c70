/*
 * Lets a test read and write files by bare name inside a temporary directory.
 */
#pragma once

#include "platform/data_folder.h"

#include <QFile>
#include <QTemporaryDir>

// A data folder of its own for one test, removed with it.
class TempDataFolder {
public:
    TempDataFolder() : folder_(dir_.path()) {}

    const DataFolder &folder() const { return folder_; }
    QString path(const QString &name) const { return folder_.file_path(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, just like an empty one.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Must stay declared before folder_, which is built from its path.
    QTemporaryDir dir_;
    DataFolder folder_;
};
