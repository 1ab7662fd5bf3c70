#pragma once

#include "schedule/panel_rules.h"
#include "schedule/slot_day_block.h"
#include "schedule/slot_grid_rules.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class ClockTimer;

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
