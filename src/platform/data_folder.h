#pragma once

#include <QString>

// The per-user data folder that holds every local file of the app. ZORVEL_DATA_DIR replaces
// the platform's location (tests and the demo run point it at a folder of their own).
class DataFolder {
public:
    explicit DataFolder(QString root);
    static DataFolder from_environment();

    const QString &root() const { return root_; }
    // Full path of a file directly inside the folder; the folder is created on demand.
    QString file_path(const QString &name) const;

private:
    QString root_;
};
