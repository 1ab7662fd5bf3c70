#pragma once

#include "help/help_tab_rules.h"

#include <QColor>
#include <QString>
#include <QWidget>

class KitButton;
class KitPanel;
class KitSpinner;
class QLabel;
class QBoxLayout;
class QScrollArea;

// The help section's widgets, built from the kit: the header, the status line, a school's card
// in the list and the blocks of its detail view. The section wires them.
// Two buttons in equal halves of a row, stacked instead once either caption would not fit its
// half (the larger UI scales on a narrow phone), so neither caption is ever cut short.
class ButtonPair : public QWidget {
public:
    ButtonPair(KitButton *first, KitButton *second, int min_height, QWidget *parent = nullptr);
    bool stacked() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QBoxLayout *layout_;
    KitButton *first_;
    KitButton *second_;
};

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

} // namespace HelpTabView
