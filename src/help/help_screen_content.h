#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The help screen's reference: ten titled sections of short points about what the app does.
namespace HelpScreenContent {

struct Section {
    QString title;
    QStringList items;
};

const QList<Section> &sections();
// Every item of every section, in order.
QStringList all_items();

} // namespace HelpScreenContent
