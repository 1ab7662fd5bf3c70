#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class KitButton;
class KitProgress;
class QLabel;
class QObject;
class QScrollArea;
class QWidget;

// The tickets section's widget tree, built from the kit: the frame with its header and the
// scrolled list, the list's cards for the store's records, and the progress screen over the
// list. It holds no state of the section: TicketsTab fills it and connects its buttons (the
// card builders take the actions, run in context).
namespace TicketsTabView {

struct Frame {
    QLabel *subtitle = nullptr;
    KitButton *stats = nullptr;
    KitButton *reset = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
};
// Builds the frame into root.
Frame build_frame(QWidget *root);

// Adds a card to the list, as it comes in.
void add_card(QWidget *content, QWidget *card);
void add_plain(QWidget *content, QWidget *widget);

// The category buttons, the selected one primary.
QWidget *categories_row(const QStringList &categories, const QString &selected, QObject *context,
                        const std::function<void(const QString &)> &choose);
QWidget *empty_card();
QWidget *continue_card(const QJsonObject &ticket, const QJsonObject &best, QObject *context,
                       const std::function<void()> &open);
QWidget *speedrun_card(const QJsonObject &infinite, const QJsonObject &all, QObject *context,
                       const std::function<void()> &run_infinite, const std::function<void()> &run_all);
QWidget *progress_card(const QJsonObject &summary, QObject *context, const std::function<void()> &open);
QWidget *heading();
QWidget *ticket_card(const QJsonObject &ticket, const QJsonObject &best, QObject *context,
                     const std::function<void(const QString &id, const QString &title)> &open);
QWidget *hint();

struct Progress {
    QWidget *screen = nullptr;
    KitButton *back = nullptr;
    QLabel *percent = nullptr;
    QLabel *note = nullptr;
    KitProgress *bar = nullptr;
    QWidget *chips = nullptr;
    QWidget *mistakes = nullptr;
    KitButton *repeat = nullptr;
    KitButton *reset = nullptr;
};
// The progress screen over the list, a child of owner; Tab goes round its own controls.
Progress build_progress(QWidget *owner);
// Fills it for a progress summary and the worst questions.
void fill_progress(const Progress &progress, const QJsonObject &summary, const QJsonArray &worst);

} // namespace TicketsTabView
