/*
 * Stores a server address as overrides in the folder that holds the given settings file, then
 * prints the address Config now reports.
 */
#include "platform/data_folder.h"
#include "platform/system_services.h"
#include "services/config.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

// zorvel-set-server <settings.cfg> <base address>
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zorvel-set-server <settings.cfg> <base address>\n");
        return 2;
    }
    // Only the folder of this path is used: "/a/b/settings.cfg" leads to "/a/b".
    const QFileInfo settings(args.at(1));
    NativeSystemServices system;
    Config config(DataFolder(settings.absolutePath()), system);
    config.save_overrides(args.at(2), Config::default_ws_for(args.at(2).trimmed()));
    std::printf("school server: %s\n", qPrintable(config.api_base_url()));
    return 0;
}
