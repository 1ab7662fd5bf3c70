#pragma once

#include "ui/kit_dialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class KitButton;
class QWidget;
class ToastSink;

// The schedule panel's dialogs and the frame of its slot sheet: one layer over the panel at a
// time, never modal. Each dialog keeps the slot it opened for and hands what the user chose on
// through a signal, to which the panel connects its slot requests.
class PanelDialogs : public QObject {
    Q_OBJECT
public:
    static inline const QString MODAL_NAME = QStringLiteral("ScheduleModal");
    static inline const QString SHEET_NAME = QStringLiteral("ScheduleSheet");
    // The panel's dialogs dim what lies below more than the kit's own do.
    static constexpr double DIM_OPACITY = 0.66;
    // Marks of the controls modal_state reads, as dynamic properties.
    static constexpr const char *ACTION_MARK = "schedule_action";
    static constexpr const char *TIME_MARK = "schedule_time";
    static constexpr const char *DATE_LIST_MARK = "schedule_date_list";

    struct ModalState {
        bool open = false;
        QString title;
        QStringList actions; // the sheet's action buttons, in order
        QStringList times; // every time button of the open-slots dialog, pressed or not
        QString date; // the open-slots dialog's chosen date
        QVariantMap to_map() const;
    };

    PanelDialogs(QWidget *panel, ToastSink *toasts);
    ~PanelDialogs() override;

    // The frame of a dialog, centred, or of a sheet standing at the bottom; both close what is
    // open first. They return the column for the caller's content.
    QWidget *begin_modal(const QString &title);
    QWidget *begin_sheet(const QString &title, const QString &subtitle);
    // A button of the open frame's row; it closes the frame unless keep_open.
    KitButton *add_button(const QString &text, bool primary, const QString &name, bool keep_open = false);
    void close_modal();
    bool is_open() const { return !modal_.isNull(); }
    KitDialog *modal() const { return modal_; }
    ModalState modal_state() const;

    void show_confirm(const QString &title, const QString &message, const QString &ok_text,
                      std::function<void()> on_ok);
    void show_unbook_on_behalf_confirm(const QJsonObject &slot);
    void show_cancel_dialog(const QJsonObject &slot);
    // `dates` are the sixty days on offer, today first; `labels` their day labels.
    void show_open_slots_dialog(const QStringList &dates, const QStringList &labels, const QString &preselect_date = {},
                                const QStringList &preselect_times = {});
    void show_book_on_behalf_dialog(const QJsonObject &slot, const QJsonArray &students,
                                    const QString &selected_student_id);
    void show_note_dialog(const QJsonObject &slot);
    void show_rating_dialog(const QJsonObject &slot);

    int rating_draft() const { return rating_draft_; }
    void set_rating_draft(int value);
    // After a rating was sent, the next dialog starts again from the slot's own rating.
    void forget_rating_draft() { rating_draft_ = 0; }
    const QList<QPointer<KitButton>> &rating_buttons() const { return rating_buttons_; }

signals:
    void unbook_on_behalf_requested(const QJsonObject &slot);
    void cancel_requested(const QJsonObject &slot, const QString &reason);
    void open_slots_requested(const QString &date, const QStringList &times);
    void book_on_behalf_requested(const QJsonObject &slot, const QString &student_id, const QString &student_name);
    void note_save_requested(const QJsonObject &slot, const QString &note);
    // The dialog stays open: the request checks the id and the rating and closes it itself.
    void feedback_requested(const QString &slot_id, int rating, const QString &comment);
    void modal_changed();

private:
    KitDialog *open_frame(const QString &name, const QString &title, bool at_bottom);
    void warn(const QString &text) const;

    QPointer<QWidget> panel_;
    ToastSink *toasts_ = nullptr;
    QPointer<KitDialog> modal_;
    QString modal_title_;
    int rating_draft_ = 0;
    QList<QPointer<KitButton>> rating_buttons_;
};
