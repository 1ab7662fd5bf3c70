#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class SchedulePanelModel;

// The changes made on a slot without connection: each is laid over the panel's copy of the
// slot, saved with the snapshot and queued in the slot cache for the replay, and told in one
// info toast.
class SlotLocalChanges {
public:
    // Told when the queue could not be written: the change is neither kept nor shown.
    static inline const QString NOT_KEPT_TEXT =
        QStringLiteral("Изменение не сохранено — не удалось записать его на устройство");

    explicit SlotLocalChanges(SchedulePanelModel &model) : model_(model) {}

    // The index in the panel's list of the first slot with that id (when given) or that date
    // and time (when both are given); -1 when none.
    int find_slot(const QString &id, const QString &date, const QString &time) const;
    // Lays `fields` over the panel's copy of the slot; false when it has none. The caller saves.
    bool apply(const QString &id, const QString &date, const QString &time, const QJsonObject &fields);

    void book(const QJsonObject &slot);
    void book_on_behalf(const QJsonObject &slot, const QString &student_id, const QString &student_name);
    void unbook_on_behalf(const QJsonObject &slot);
    void cancel_request(const QJsonObject &slot, const QString &reason);
    void close_slot(const QJsonObject &slot);
    void attendance(const QJsonObject &slot, bool attended);
    void cancel_decision(const QJsonObject &slot, bool approve);
    void open_slots(const QString &date, const QStringList &times);
    void enqueue_note(const QString &slot_id, const QString &date, const QString &time, const QString &note);
    // A queued close taken back: the slot is free again and the close leaves the queue.
    void undo_close(const QJsonObject &slot);

    void save_snapshot();
    // Saves the list, then the panel draws again with its connection row and status line.
    void after_change();

private:
    // Lays `fields` over the slot, queues the op of `kind` (with `op_fields`) and says so.
    void finish(const QJsonObject &slot, const QString &kind, QJsonObject fields, const QJsonObject &op_fields,
                const QString &toast);
    void expand_day(const QString &date);
    // Queues the op; false, with an error toast, when it was not written.
    bool queue(const QJsonObject &op);

    SchedulePanelModel &model_;
};
