#pragma once

#include <QLayout>
#include <QList>

// Lays its items side by side, sharing the width equally above what each needs, while their
// whole captions fit in one row; when they do not, one below the other at the full width. So a
// row of buttons is never cut short at a large UI scale or on a narrow phone.
class StackingRow : public QLayout {
public:
    explicit StackingRow(QWidget *parent, int spacing);
    ~StackingRow() override;

    // Always one below the other, whatever the width.
    void set_stacked(bool on);
    bool stacked_at(int width) const;
    // Side by side, the items before the last keep the width they need and the last takes the
    // rest of the row (a badge beside its texts), instead of an equal share each.
    void set_last_takes_rest(bool on);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int row_width() const;
    QList<QLayoutItem *> shown() const;
    QList<int> row_widths(int width) const;
    static int height_at(const QLayoutItem *item, int width);
    QList<QLayoutItem *> items_;
    bool stacked_ = false;
    bool last_takes_rest_ = false;
};
