#pragma once

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The content sections' widget-free rules: who may edit, the teacher a student writes to, the
// forms' reading of dates and times, their checks and payloads, and the words of a change the
// server refused.
namespace ContentTabRules {

inline const QStringList EDIT_ROLES = {QStringLiteral("teacher"), QStringLiteral("admin"),
                                       QStringLiteral("superadmin")};
constexpr int LESSON_MINUTES = 90;
constexpr int SYNC_MAX_STEPS = 40;
constexpr int BODY_PREVIEW = 600;

bool can_edit(bool logged_in, const QString &role);
// The assigned teacher's id for a signed-in student, from the user record's `field`; empty
// for everyone else.
QString peer_id(bool logged_in, const QString &role, const QJsonObject &user, const QString &field);
// The signed-in user's `id`, the owner the cache is bound to; a server may send it as a number.
QString owner_id(const QJsonObject &user);

// The first 600 characters of the trimmed body, "…" after them when it is longer.
QString body_preview(const QString &body);
// Only a web address with a host is handed to the system: a link of another scheme could start
// any application the device has registered for it.
bool openable_link(const QString &url);

std::optional<QDate> parse_date(const QString &text);
std::optional<QTime> parse_time(const QString &text);
QString date_field(const QDate &date); // dd.MM.yyyy
QString time_field(const QTime &time); // HH:mm

// The four fields of a lesson's times: read from its texts, else the next whole hour on the
// local clock (`now_local` is the device's wall clock) and LESSON_MINUTES after the start.
struct LessonTimes {
    QString start_date, start_time, end_date, end_time;
};
LessonTimes lesson_times(const QString &starts_at, const QString &ends_at, const QDateTime &now_local);

using Fields = QMap<QString, QString>; // field key -> the control's text as typed

// `title`, `summary`, `body` trimmed, `url` trimmed and only when not empty.
QJsonObject material_payload(const Fields &fields);
// `title`, `startsAt`, `endsAt` (empty when their date or time does not read), `place` only
// when not empty.
QJsonObject lesson_payload(const Fields &fields);
// An edit's payload always names the link or the place, empty when the field is, so that a
// field cleared reaches the server whether the edit goes at once or from the queue.
QJsonObject edit_payload(QJsonObject payload, const QString &optional_key);

// The first rule a form breaks: the field to mark and the message; an empty field when none.
struct FormCheck {
    QString field;
    QString message;
    bool ok() const { return field.isEmpty(); }
};
FormCheck check_material(const Fields &fields);
FormCheck check_lesson(const Fields &fields);

// "Не удалось изменить занятие «Площадка»: Запись не найдена на сервере".
QString dropped_change_text(const QJsonObject &change, const QJsonValue &error);

// What a form reports when its change could neither reach the server nor be written to the
// device: the change exists only in the form, which stays open with it.
QString not_kept_text(int file_error);

// What one card of a list shows, as texts; the view lays them out and paints them.
enum class CardTone { Muted, Accent, Success, Danger, Warning };
struct CardChip {
    QString text;
    CardTone tone = CardTone::Muted;
    QString name; // "StatusChip" or "PendingChip"
    bool operator==(const CardChip &) const = default;
};
struct Card {
    QString title;
    QList<CardChip> chips;
    QString summary; // muted
    QString body; // the preview
    QString updated; // "Обновлено: …"
    QString detail; // a lesson's span, place and teacher, muted
    QString link; // the address behind "Открыть материал"; empty: no link
    bool operator==(const Card &) const = default;
};
Card material_card(const QJsonObject &material);
Card lesson_card(const QJsonObject &item);

} // namespace ContentTabRules
