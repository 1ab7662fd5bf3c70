#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What a viewer may do with a slot, and what the slot sheet says about it: the action table of
// the schedule panel, apart from any widget.
namespace SlotActions {

// The kit's tone a button is drawn in; the sheet turns it into the palette's colour.
enum class Tone { Accent, Muted, Success, Danger, Warning };

struct Action {
    QString id;
    QString title;
    Tone tone = Tone::Accent;
    bool filled = false; // the solid primary look; otherwise outlined in the tone
};

inline const QString ACTION_NONE;
inline const QString ACTION_OPEN = QStringLiteral("open");
inline const QString ACTION_CLOSE = QStringLiteral("close");
inline const QString ACTION_REOPEN = QStringLiteral("reopen");
inline const QString ACTION_ATTENDED = QStringLiteral("attended");
inline const QString ACTION_MISSED = QStringLiteral("missed");
inline const QString ACTION_CANCEL_LESSON = QStringLiteral("cancel_lesson");
inline const QString ACTION_APPROVE = QStringLiteral("approve_cancel");
inline const QString ACTION_DECLINE = QStringLiteral("decline_cancel");
inline const QString ACTION_BOOK = QStringLiteral("book");
inline const QString ACTION_CANCEL_REQUEST = QStringLiteral("cancel_request");
inline const QString ACTION_BOOK_ON_BEHALF = QStringLiteral("book_on_behalf");
inline const QString ACTION_UNBOOK_ON_BEHALF = QStringLiteral("unbook_on_behalf");
inline const QString ACTION_CALENDAR = QStringLiteral("calendar");
inline const QString ACTION_NOTE = QStringLiteral("note");
inline const QString ACTION_RATE = QStringLiteral("rate");

constexpr int SLOT_DURATION_MINUTES = 90;

// The entry of an id; an unknown id gives an entry with that id and no caption.
Action action(const QString &id);

// Who looks at the slot and when: the panel's mode, the signed-in user's id, the local minute.
struct Viewer {
    QString mode;
    QString self_id;
    QDateTime local_now;
};

QList<Action> actions_for(const QJsonObject &slot, const Viewer &viewer);
QStringList ids_of(const QList<Action> &actions);

// The sheet's texts. `cell_state` is the grid's display state of the slot.
QString state_title(const QString &cell_state);
QString sheet_subtitle(const QJsonObject &slot, const QString &cell_state);
// Shown only when no action is offered.
QString sheet_hint(const QJsonObject &slot, const Viewer &viewer, const QString &cell_state);
// "Заметка: …" in teacher mode when the slot carries a note; empty otherwise.
QString note_line(const QJsonObject &slot, const QString &mode);
// "Оценка ученика: ★★★ — …" when the slot is rated; empty otherwise.
QString rating_line(const QJsonObject &slot);

} // namespace SlotActions
