/*
 * Registers the handlers that list the schools and take in training applications. Both work
 * directly on the shared SchoolModel, which they hold by reference, so the model must outlive
 * them. An application goes through the field checks, then a school lookup, and only then is it
 * stored in the model and echoed back.
 */
#include "school_help_routes.h"

#include "fake_school_server.h"
#include "school_model.h"

#include <QJsonArray>

namespace {

bool school_exists(const SchoolModel &model, const QString &id)
{
    for (const QJsonValue &school : model.schools) {
        if (school.toObject().value(QStringLiteral("id")).toString() == id)
            return true;
    }
    return false;
}

} // namespace

void install_school_help_routes(FakeSchoolServer &server, SchoolModel &model)
{
    server.serve("GET", QStringLiteral("/schools"), [&model](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{{QStringLiteral("schools"), model.schools}});
    });

    server.serve("POST", QStringLiteral("/applications"), [&model](const RecordedRequest &r) {
        const QJsonObject body = r.json();
        const QString school_id = body.value(QStringLiteral("schoolId")).toString();
        QJsonObject details;
        if (school_id.isEmpty())
            details.insert(QStringLiteral("schoolId"), QStringLiteral("обязательное поле"));
        if (body.value(QStringLiteral("studentName")).toString().trimmed().isEmpty())
            details.insert(QStringLiteral("studentName"), QStringLiteral("обязательное поле"));
        if (body.value(QStringLiteral("phone")).toString().trimmed().isEmpty())
            details.insert(QStringLiteral("phone"), QStringLiteral("обязательное поле"));
        // Consent counts only as a JSON true; the string "true", the number 1 or a missing field
        // all add an error here.
        if (body.value(QStringLiteral("consent")) != QJsonValue(true))
            details.insert(QStringLiteral("consent"), QStringLiteral("нужно согласие"));
        // The checks above collect instead of returning, so a body without a name and a phone gets
        // both errors in one 422.
        if (!details.isEmpty()) {
            return FakeReply::json(
                422,
                QJsonObject{{QStringLiteral("error"),
                             QJsonObject{{QStringLiteral("code"), QStringLiteral("VALIDATION_ERROR")},
                                         {QStringLiteral("message"), QStringLiteral("Ошибка в полях")},
                                         {QStringLiteral("details"), details}}}});
        }
        if (!school_exists(model, school_id))
            return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Автошкола не найдена"));

        // Starts from the sender's fields; the inserts below overwrite any id, status or createdAt
        // among them. The first application in an empty list gets id 1001, the next 1002.
        QJsonObject application = body;
        application.insert(QStringLiteral("id"), QString::number(1000 + model.applications.size() + 1));
        application.insert(QStringLiteral("status"), QStringLiteral("new"));
        application.insert(QStringLiteral("createdAt"), SchoolModel::now_text());
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (!user.isEmpty())
            application.insert(QStringLiteral("userId"), user);
        model.applications.append(application);
        return FakeReply::json(201, application);
    });
}
