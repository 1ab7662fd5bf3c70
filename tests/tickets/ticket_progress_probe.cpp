#include "platform/data_folder.h"
#include "tickets/ticket_progress.h"
#include "tickets/ticket_store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>

// Prints what a store of a new run reads for one ticket: its progress record and the last
// ticket, as one JSON object. The data folder comes from ZORVEL_DATA_DIR, as in the app.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    TicketStore store(TicketProgress::open(DataFolder::from_environment().file_path(TicketProgress::FILE_NAME)));
    QJsonObject out = store.best(args.at(1));
    out.insert(QStringLiteral("lastTicket"), store.last_ticket());
    out.insert(QStringLiteral("stats"), store.question_stats(QStringLiteral("q1")));
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact);
    return 0;
}
