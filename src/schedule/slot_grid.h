#pragma once

#include "schedule/panel_rules.h"
#include "schedule/slot_day_layout.h"
#include "schedule/slot_grid_rules.h"

#include <QColor>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ClockTimer;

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

// The panel's grid of sixty days by nine times. Embedded, it is built once, eight days a frame,
// and then only updated in place; laid over a section, it is rebuilt on every redraw with the
// cells of the expanded days alone. The grid places its days itself, from their heights kept
// per width: the headers of all sixty days are made with the first chunk, so the grid is as
// tall as it will be from the first frame on, and a later chunk neither grows the column nor
// sets off a repaint of the days already on screen.
class SlotGrid : public QWidget {
    Q_OBJECT
public:
    // What a redraw reads of the panel.
    struct Input {
        QString mode;
        QString self_id;
        QJsonArray slot_list;
        PanelRules::Dates dates;
        std::function<bool(const QString &)> expanded;
        // The embedded grid shows the hourglass of queued changes; the overlay does not.
        bool show_pending = true;
    };

    explicit SlotGrid(QWidget *parent = nullptr);
    ~SlotGrid() override;

    // Forgets every day and starts the embedded build: the first eight days at once, the rest
    // on the following frames, each day drawn with its slots as it is made.
    void build_embedded(const QStringList &dates, Input input);
    // Builds the overlay's days at once, from nothing.
    void build_overlay(const QStringList &dates, Input input);
    void reset();
    bool is_built() const { return built_; }
    bool is_building() const { return built_ && rendered_days_ < dates_.size(); }
    // One frame's chunk; false when nothing was left to build. The frame ticker calls it, and so
    // may a test in place of waiting for frames.
    bool step_frame();
    // The update pass over the days built so far.
    void update_days(Input input);

    int rendered_day_count() const { return rendered_days_; }
    int rendered_cell_count() const { return rendered_cells_; }
    SlotDayBlock *day_block(const QString &date) const { return blocks_.value(date); }
    QStringList dates() const { return dates_; }
    // The slot drawn at that date and time, or empty.
    QJsonObject slot_at(const QString &date, const QString &time) const;
    const SlotCellStyle *style_for(const QString &state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // A press on a time: the slot standing there, or a record of the date and time alone with
    // an empty status.
    void cell_pressed(const QJsonObject &slot);
    void day_toggled(const QString &date);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a day's height is made of before its widget exists.
    struct DayHead {
        QString text;
        bool expanded = true;
        mutable std::pair<int, int> measured{-1, 0}; // a width and the day's height there
    };

    void build_chunk();
    SlotDayBlock *add_block(const QString &date);
    // Takes what a redraw reads and indexes its slots by day; true when it is drawn for the same
    // viewer and day as before.
    bool take_input(Input input);
    // The day's header comes from its head, made by the pass before.
    void update_block(SlotDayBlock *block, int index, bool count_cells);
    const QString &day_label(const QString &date);
    void on_cell(const QString &date, const QString &time);
    void schedule_frame();
    // The header of every day, built or not, from the input in force; with the index drawn
    // before, a day whose slots are the same keeps its head. Which days changed.
    std::vector<bool> make_heads(const QHash<QString, SlotGridRules::DayMap> *before);
    int day_height(int index, int width) const;
    int spacing() const;
    // Gives each built day its place at the present width, from heights worked out once for
    // it; the grid asks its parent again only when its own height changed.
    void place_days();

    ClockTimer *ticker_ = nullptr;
    QStringList dates_;
    QHash<QString, QPointer<SlotDayBlock>> blocks_;
    QHash<QString, SlotGridRules::DayMap> index_;
    QHash<QString, SlotCellStyle> styles_;
    QString drawn_for_; // the mode, viewer and today the day labels were made for
    QHash<QString, QString> labels_;
    Input input_;
    bool built_ = false;
    bool overlay_ = false;
    int rendered_days_ = 0;
    int rendered_cells_ = 0;
    std::vector<DayHead> heads_;
    std::vector<int> tops_; // of each day at placed_width_, and the grid's height last
    int placed_width_ = -1;
    mutable std::pair<int, int> other_height_{-1, 0}; // a width asked about and the grid's height there
};

// The cards that stand above the grid or in its place.
namespace SlotGridCards {
inline const QString EMPTY_SLOTS_TITLE = QStringLiteral("Слотов пока нет");
inline const QString SLOTS_ERROR_TITLE = QStringLiteral("Не удалось загрузить слоты");
inline const QString NO_TEACHER_TITLE = QStringLiteral("Инструктор не закреплён");
QWidget *empty_slots(bool offline, const QString &mode);
QWidget *slots_error(const QString &error_text, std::function<void()> retry);
QWidget *no_teacher();
// Shimmer blocks while nothing is loaded yet.
QWidget *loading();
} // namespace SlotGridCards
