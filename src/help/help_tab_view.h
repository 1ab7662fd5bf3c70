#pragma once

#include "help/help_tab_rules.h"

#include <QColor>
#include <QString>

class KitButton;
class KitPanel;
class KitSpinner;
class QLabel;
class QScrollArea;
class QWidget;

// The help section's widgets, built from the kit: the header, the status line, a school's card
// in the list and the blocks of its detail view. The section wires them.
namespace HelpTabView {

struct Frame {
    QLabel *title = nullptr;
    KitButton *refresh = nullptr;
    KitButton *tickets = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *status_row = nullptr;
    KitSpinner *status_spinner = nullptr;
    QLabel *status = nullptr;
};
// Lays the header card, the scrolling content area and the status line into root.
Frame build_frame(QWidget *root);

// A fresh column for the content area; the previous one is freed after the current event, so
// a button may replace the view it sits in.
QWidget *replace_content(QScrollArea *scroll);

struct Card {
    KitPanel *card = nullptr;
    KitButton *more = nullptr;
};
Card school_card(const HelpTabRules::School &school, bool own);

// The detail view's information card: the name, a divider, the contact lines and the text.
KitPanel *info_card(const HelpTabRules::School &school);
// A card with a section heading and one bulleted row per line.
KitPanel *memo_card(const QString &heading, const QStringList &lines);

QLabel *wrapped(QLabel *label);
void set_text_color(QWidget *widget, const QColor &color);

} // namespace HelpTabView
