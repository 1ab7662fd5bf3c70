#pragma once

#include "schedule/slot_day_layout.h"
#include "schedule/slot_grid_rules.h"

#include <QColor>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

// The look of one display state: what a cell of that state paints in each of its states.
struct SlotCellStyle {
    QColor bg, border, text;
    int border_width = 1;
    QColor hover_bg, hover_border, pressed_bg;
    QColor disabled_bg, disabled_border;
};

// One day of the grid, painted by itself: a header that toggles the day and, while the day is
// expanded, three rows of three time cells. A day is one widget rather than ten buttons, so the
// sixty days build and update quickly; keys move between its parts and Enter presses one.
class SlotDayBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int HEADER = -1;

    struct Cell {
        QString time;
        QString caption;
        QString state = SlotGridRules::STATE_NONE;
        bool enabled = false;
        const SlotCellStyle *style = nullptr;
    };

    SlotDayBlock(const QString &date, QWidget *parent = nullptr);

    QString date() const { return date_; }
    QString header_text() const { return header_text_; }
    bool header_is_today() const { return today_; }
    void set_header(const QString &text, bool today);
    bool expanded() const { return expanded_; }
    void set_expanded(bool on);
    const Cell &cell(int index) const { return cells_.at(size_t(index)); }
    // Only what differs is touched: a new caption repaints, a new state takes its style.
    void set_cell(int index, const QString &caption, const QString &state, const SlotCellStyle *style, bool enabled);
    // Where a cell stands, in the block's coordinates; the header is HEADER.
    QRect part_rect(int index) const;
    // The lines painted at the present width: the header's, and the caption's of a cell.
    QStringList header_lines() const { return layout().header_lines(); }
    SlotDayLayout::Caption caption_layout(int index) const { return layout().caption(cell(index).caption); }
    int part_at(const QPoint &point) const;
    int focused_part() const { return focused_; }
    bool focus_ring_shown() const { return focus_shown_; }
    // Takes the keyboard onto a part, with or without the ring, as a day drawn anew.
    void take_focus(int part, bool ring);
    // Set only when something changed; tests read it to see that an update left a day alone.
    int repaint_requests() const { return repaints_; }
    // What the changes since the last paint asked to have painted again.
    QRegion repaint_region() const { return asked_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void header_pressed(const QString &date);
    void cell_pressed(const QString &date, const QString &time);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void activate(int part);
    void move_focus(int part);
    void schedule_repaint(const QRect &part);
    bool part_enabled(int part) const;
    // The layout at the present width, kept until the width, the header or the scale changes.
    const SlotDayLayout &layout() const;
    int layout_width() const;
    static constexpr int UNPLACED_WIDTH = 1 << 14;
    void forget_layout();

    QString date_;
    QString header_text_;
    bool today_ = false;
    bool expanded_ = true;
    std::array<Cell, 9> cells_;
    int pressed_ = -2;
    int hovered_ = -2;
    int focused_ = HEADER;
    bool focus_shown_ = false;
    int repaints_ = 0;
    QRegion asked_;
    mutable std::optional<SlotDayLayout> layout_;
    mutable int layout_scale_ = 0;
    mutable std::pair<int, int> other_width_{-1, 0}; // a width asked about and the header's height there
};
