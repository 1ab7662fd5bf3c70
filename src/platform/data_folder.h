#pragma once

#include <QString>
#include <QStringList>

// The per-user data folder that holds every local file of the app. ZORVEL_DATA_DIR replaces
// the platform's location (tests and the demo run point it at a folder of their own).
class DataFolder {
public:
    explicit DataFolder(QString root);
    static DataFolder from_environment();

    const QString &root() const { return root_; }
    // Full path of a file directly inside the folder; the folder is created on demand.
    QString file_path(const QString &name) const;
    // Full path of a folder directly inside the data folder, made on demand for the user alone
    // as the data folder is; one that is there keeps its permissions.
    QString folder_path(const QString &name) const;
    // Removes what an atomic write stopped before its rename leaves behind ("<name>.XXXXXX"
    // beside a file of the app) in the data folder and the given folders inside it. Returns the
    // number of files removed.
    int remove_stale_temporaries(const QStringList &folders = {}) const;

private:
    QString root_;
};
