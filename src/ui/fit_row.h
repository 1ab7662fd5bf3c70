#pragma once

#include <QList>
#include <QWidget>

class StackingRow;

// A widget holding controls in the kit's stacking row: side by side while every caption fits,
// one below the other otherwise. For rows that are filled and emptied again.
class FitRow : public QWidget {
public:
    explicit FitRow(QWidget *parent = nullptr);

    void add(QWidget *widget);
    // Takes every control out and frees it.
    void clear();
    bool stacked() const;
    // Always one below the other, whatever the width.
    void set_stacked(bool on);
    int count() const { return int(widgets_.size()); }

private:
    StackingRow *layout_;
    QList<QWidget *> widgets_;
};
