#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The application form's rules without widgets: the checks made on the device, the body sent
// to "/applications", and the texts of the server's answers.
namespace ApplicationFormRules {

// The whole trimmed e-mail must match.
inline const QString EMAIL_PATTERN = QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]{2,}$");
const QStringList &CATEGORIES();

// What the user typed and chose.
struct Entries {
    QString school_id;
    QString name;
    QString phone;
    QString email;
    QString category = QStringLiteral("B");
    QString comment;
    bool consent = false;
};

// The control a failed check marks.
enum class Field { None, School, Name, Phone, Email, Consent };

struct Verdict {
    Field field = Field::None;
    QString message; // empty when every check passed
    bool ok() const { return field == Field::None; }
};

// The checks in their order; the first that fails decides.
Verdict validate(const Entries &entries);
bool email_valid(const QString &email);
int digit_count(const QString &text);

QJsonObject request_body(const Entries &entries);

// The error line's text for a refused or failed submission. `details` is the error record's
// field-to-text map, in its order, when it carries one.
QString server_error_text(const QString &code, const QString &message,
                          const QList<std::pair<QString, QString>> &details = {});

// What the success page reads of the reply.
struct Accepted {
    QString id;
    QString status;
};
Accepted read_reply(const QJsonValue &data);
QString status_title(const QString &status);

} // namespace ApplicationFormRules
