/*
 * Runs the demo school as a program of its own: it reads the port, registers the school and app
 * routes on one server, starts it and stays in the event loop. The server is declared first, so it
 * outlives the two objects built on it.
 */
#include "demo_school.h"
#include "fake_school_server.h"
#include "school_app_routes.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake school server with demo data, on 127.0.0.1"));
    parser.addHelpOption();
    QCommandLineOption port_option(QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
                                   QStringLiteral("8000"));
    parser.addOption(port_option);
    parser.process(app);

    FakeSchoolServer server;
    DemoSchool demo(server);
    SchoolAppRoutes app_routes(server);
    if (!server.start(quint16(parser.value(port_option).toUShort()))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port_option)));
        return 1;
    }
    std::printf("fake school server on %s\n", qPrintable(server.base_url()));
    std::printf("chat WebSocket on %s\n", qPrintable(server.ws_url()));
    // Output to a pipe is buffered, and exec() does not return while serving, so a waiting script
    // would not see the addresses without this.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
