#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

class FakeSchoolServer;
class SchoolModel;

// The driving schedule: the slot list and every action on a slot, the student list as the
// schedule reads it and a student's statistics, over the model's `lesson_slots`. Every call
// acts for the user its access token names: teachers open, close and settle their own slots,
// students book and cancel their own lessons, administrators may do what a teacher does on any
// slot. A slot moves between statuses only as the app's wire format says; anything else is a
// conflict (409), a slot that is not there is 404, a malformed body 400.
void install_school_slot_routes(FakeSchoolServer &server, SchoolModel &model);

namespace SchoolSlots {
// A slot record of `teacher` (a user of the model) at a date and time, in the given status; the
// student fields are filled when `student` is given. The id is made up when empty.
QJsonObject make_slot(const SchoolModel &model, const QString &teacher, const QDate &date, const QString &time,
                      const QString &status, const QString &student = QString(), const QString &id = QString());
// Appends a slot to the model and returns it as stored.
QJsonObject add_slot(SchoolModel &model, QJsonObject slot);
int find_slot(const SchoolModel &model, const QString &id);
} // namespace SchoolSlots
