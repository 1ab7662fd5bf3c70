#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QString>
#include <QStringList>

// The help section's rules without widgets: what it reads of a school record, the number it
// dials, the memo it shows, how a press on a card becomes a tap, and its error texts.
namespace HelpTabRules {

// Shown for a school that has no name, in the list, the detail and the form alike.
inline const QString NO_NAME = QStringLiteral("Revudured");

// The fixed memo under every school's details.
const QStringList &DOCUMENTS();
const QStringList &RECOMMENDATIONS();

// The fields of one school record the section shows, each as text; the address, phone, e-mail
// and description trimmed.
struct School {
    QString id;
    QString name;
    QString address;
    QString phone;
    QString email;
    QString description;
};
School read_school(const QJsonObject &record);
// The school records of a "/schools" reply, in the server's order: the `schools` array of an
// object; anything else is no schools. Entries that are not records are left out.
QJsonArray schools_of(const QJsonValue &data);

// The number a "tel:" link dials: the digits of the trimmed phone, led by a "+" only when one
// comes before the first digit.
QString dial_number(const QString &phone);

// The status line's text for a failed "/schools" load.
QString error_text(const QString &code, const QString &message);

// Tells a tap on a school card from a press that turned into a scroll drag.
class TapTracker {
public:
    static constexpr double MAX_DISTANCE = 18.0;
    static constexpr qint64 MAX_MS = 700;

    void press(const QString &key, QPointF position, qint64 now_ms);
    // True when the release ends a tap of this key; every release forgets the press.
    bool release(const QString &key, QPointF position, qint64 now_ms);

private:
    QString key_;
    QPointF position_;
    qint64 pressed_ms_ = 0;
};

} // namespace HelpTabRules
