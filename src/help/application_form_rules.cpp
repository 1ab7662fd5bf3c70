/*
 * Pure functions that turn what was typed into a request body and the server's answer into text
 * for the user. validate comes first and request_body relies on its result; afterwards read_reply
 * and status_title serve an accepted application, server_error_text a refused one. Nothing is kept
 * between calls but constant tables built on first use.
 */
#include "help/application_form_rules.h"

#include "platform/json_text.h"

#include <QRegularExpression>

namespace ApplicationFormRules {

// The form's drop-down shows these in this order; "B" stands first and is also the default in
// Entries.
const QStringList &CATEGORIES()
{
    static const QStringList categories = {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("BC"),
                                           QStringLiteral("A"), QStringLiteral("D")};
    return categories;
}

// Counts ASCII digits only and skips everything else, so "+7 900 000-00-00" gives 11.
int digit_count(const QString &text)
{
    int digits = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
    }
    return digits;
}

bool email_valid(const QString &email)
{
    static const QRegularExpression pattern(EMAIL_PATTERN);
    return pattern.match(email.trimmed()).hasMatch();
}

Verdict validate(const Entries &entries)
{
    if (entries.school_id.isEmpty())
        return {Field::School, QStringLiteral("Выберите автошколу.")};
    const QString name = entries.name.trimmed();
    // Length is tested before the word count, so "Ли" gets the general message and "Иванов" the
    // one asking for both names. SkipEmptyParts keeps a double space from counting as a word.
    if (name.size() < 3)
        return {Field::Name, QStringLiteral("Укажите ФИО.")};
    if (name.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() < 2)
        return {Field::Name, QStringLiteral("Укажите фамилию и имя.")};
    const int digits = digit_count(entries.phone);
    if (digits < 10 || digits > 15)
        return {Field::Phone, QStringLiteral("Введите корректный телефон: от 10 до 15 цифр.")};
    const QString email = entries.email.trimmed();
    if (!email.isEmpty() && !email_valid(email))
        return {Field::Email, QStringLiteral("Введите корректный e-mail.")};
    if (!entries.consent)
        return {Field::Consent, QStringLiteral("Необходимо согласие на обработку персональных данных.")};
    return {};
}

// Expects entries that validate has passed: consent is written as true without reading
// entries.consent. The phone keeps its inner spaces and signs, and a blank e-mail or comment is
// left out rather than sent empty.
QJsonObject request_body(const Entries &entries)
{
    QJsonObject body{
        {QStringLiteral("schoolId"), entries.school_id},
        {QStringLiteral("studentName"), entries.name.trimmed()},
        {QStringLiteral("phone"), entries.phone.trimmed()},
        {QStringLiteral("category"), entries.category},
        {QStringLiteral("consent"), true},
    };
    const QString email = entries.email.trimmed();
    if (!email.isEmpty())
        body.insert(QStringLiteral("email"), email);
    const QString comment = entries.comment.trimmed();
    if (!comment.isEmpty())
        body.insert(QStringLiteral("comment"), comment);
    return body;
}

QString server_error_text(const QString &code, const QString &message,
                          const QList<std::pair<QString, QString>> &details)
{
    static const QStringList offline = {QStringLiteral("TIMEOUT"), QStringLiteral("NETWORK_ERROR"),
                                        QStringLiteral("NETWORK"), QStringLiteral("CONNECTION_ERROR")};
    if (code == QLatin1String("VALIDATION_ERROR")) {
        if (details.isEmpty())
            return QStringLiteral("Проверьте заполнение полей и попробуйте ещё раз.");
        QStringList pairs;
        // The two-argument arg() fills both places in one pass, so a "%2" inside a field name
        // stays as it is.
        for (const auto &[field, text] : details)
            pairs << QStringLiteral("%1: %2").arg(field, text);
        return QStringLiteral("Проверьте поля (%1).").arg(pairs.join(QStringLiteral(", ")));
    }
    if (code == QLatin1String("RATE_LIMITED"))
        return QStringLiteral("Слишком много заявок. Попробуйте позже.");
    if (code == QLatin1String("NOT_FOUND"))
        return QStringLiteral("Revudured не найдена. Обновите список и выберите другую.");
    if (offline.contains(code))
        return QStringLiteral("Нет соединения с сервером. Проверьте интернет и повторите.");
    // Any other code shows the server's own message, or a general line when that is blank.
    const QString trimmed = message.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Не удалось отправить заявку. Попробуйте ещё раз.") : trimmed;
}

Accepted read_reply(const QJsonValue &data)
{
    // toObject() gives an empty object for any other kind of value, so such a reply also ends with
    // the status "new".
    const QJsonObject reply = data.toObject();
    Accepted accepted;
    accepted.id = json_text(reply.value(QStringLiteral("id")), JsonText::DISPLAY);
    const QJsonValue status = reply.value(QStringLiteral("status"));
    accepted.status =
        status.isUndefined() || status.isNull() ? QStringLiteral("new") : json_text(status, JsonText::DISPLAY);
    return accepted;
}

QString status_title(const QString &status)
{
    static const QList<std::pair<QString, QString>> titles = {
        {QStringLiteral("new"), QStringLiteral("новая")},
        {QStringLiteral("processing"), QStringLiteral("в обработке")},
        {QStringLiteral("accepted"), QStringLiteral("принята")},
        {QStringLiteral("rejected"), QStringLiteral("отклонена")},
    };
    // A status missing from the table is returned unchanged, so it is shown raw rather than as a
    // blank.
    for (const auto &[key, title] : titles) {
        if (key == status)
            return title;
    }
    return status;
}

} // namespace ApplicationFormRules
