#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the slot grid shows, apart from its widgets: the nine lesson times, the display state of
// a slot for the one looking at it, the caption of a time cell and the text of a day header.
namespace SlotGridRules {

inline const QStringList TIMES{QStringLiteral("08:00"), QStringLiteral("09:30"), QStringLiteral("11:00"),
                               QStringLiteral("12:30"), QStringLiteral("14:00"), QStringLiteral("15:30"),
                               QStringLiteral("17:00"), QStringLiteral("18:30"), QStringLiteral("20:00")};
constexpr int GRID_COLUMNS = 3;
// The embedded grid is built this many days per frame, so the first frame stays short.
constexpr int DAYS_PER_CHUNK = 8;

inline const QString FREE_COUNT_PREFIX = QStringLiteral("свободно: ");
inline const QString NO_FREE_TEXT = QStringLiteral("нет свободных");
inline const QString NO_SLOTS_TEXT = QStringLiteral("нет слотов");
inline const QString EMPTY_TIME_CELL_TEACHER = QStringLiteral("+");
inline const QString EMPTY_TIME_CELL_STUDENT = QStringLiteral("—");
// What a header begins with, and what parts of it are joined with: a narrow day breaks its
// header at the joins.
inline const QString EXPANDED_MARK = QStringLiteral("▾ ");
inline const QString COLLAPSED_MARK = QStringLiteral("▸ ");
inline const QString HEADER_JOIN = QStringLiteral(" · ");

inline const QString STATE_FREE = QStringLiteral("free");
inline const QString STATE_MINE = QStringLiteral("mine");
inline const QString STATE_TAKEN = QStringLiteral("taken");
inline const QString STATE_BOOKED_TEACHER = QStringLiteral("booked_teacher");
inline const QString STATE_CANCEL = QStringLiteral("cancel");
inline const QString STATE_CANCEL_MINE = QStringLiteral("cancel_mine");
inline const QString STATE_COMPLETED = QStringLiteral("completed");
inline const QString STATE_MISSED = QStringLiteral("missed");
inline const QString STATE_CANCELLED = QStringLiteral("cancelled");
inline const QString STATE_NONE = QStringLiteral("none");

// Opacity of a closed slot's cell; every other cell is opaque.
constexpr double CANCELLED_OPACITY = 0.72;

// The display state of a slot in a mode ("student", "teacher", "admin"); a slot is one's own
// only in student mode, when self_id is known and is the slot's student.
QString slot_state(const QJsonObject &slot, const QString &mode, const QString &self_id);

// The second line of a time cell: the state's caption, or for a time without a slot (`slot`
// empty) "+" for a teacher and "—" for everyone else.
QString cell_caption(const QString &state, const QJsonObject &slot, const QString &mode);
// A time without a slot can be pressed only by a teacher, who may open it.
bool cell_enabled(bool has_slot, const QString &mode);
// A queued local change waits for this slot.
bool is_pending(const QJsonObject &slot);

struct DayCounts {
    int opened = 0;
    int free = 0;
    int pending = 0;
};
using DayMap = QHash<QString, QJsonObject>; // start time to slot

// Over the nine times only: a slot at any other time is indexed but never counted.
DayCounts day_counts(const DayMap &day);

// "▾ Сегодня, 10 марта · свободно: 2 · ⏳1"
QString day_header_text(const QString &day_label, const DayCounts &counts, bool expanded);

// Slots by date and start time, as the grid draws them: entries that are no record, lack a
// date or time, or lie before today are left out; a later entry at the same date and time
// replaces an earlier one.
QHash<QString, DayMap> index_slots(const QJsonArray &slot_list, const QString &today);

} // namespace SlotGridRules
