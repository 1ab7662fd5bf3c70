/*
 * Turns server replies, phone texts and pointer events into plain values for the help section. A
 * reply is filtered into records first, and each record is read into a School only when it is
 * drawn. The tap tracker alone keeps changing state, a single press waiting for its release.
 */
#include "help/help_tab_rules.h"

#include "platform/json_text.h"

#include <QLineF>

namespace HelpTabRules {

const QStringList &DOCUMENTS()
{
    static const QStringList lines = {
        QStringLiteral("Паспорт или иной документ, удостоверяющий личность."),
        QStringLiteral("СНИЛС (при наличии)."),
        QStringLiteral("Медицинскую справку формы 003-В/у."),
        QStringLiteral("Две фотографии 3×4 (по требованию школы)."),
        QStringLiteral("Военный билет или приписное свидетельство (для юношей)."),
    };
    return lines;
}

const QStringList &RECOMMENDATIONS()
{
    static const QStringList lines = {
        QStringLiteral("Уточните формат обучения: очный, группа выходного дня или онлайн-теория."),
        QStringLiteral("Спросите о расписании практики и количестве часов вождения."),
        QStringLiteral("Узнайте, какие категории можно открыть и есть ли рассрочка."),
        QStringLiteral("Сравните стоимость и сроки обучения в 2–3 школах."),
        QStringLiteral("Сохраните номер телефона школы на время оформления."),
    };
    return lines;
}

// A missing or null name becomes NO_NAME, while an empty string stays empty.
School read_school(const QJsonObject &record)
{
    const auto text = [&record](const char *key) { return json_field(record, key, JsonText::DISPLAY); };
    School school;
    school.id = text("id");
    const QJsonValue name = record.value(QStringLiteral("name"));
    school.name = name.isUndefined() || name.isNull() ? NO_NAME : text("name");
    school.address = text("address").trimmed();
    school.phone = text("phone").trimmed();
    school.email = text("email").trimmed();
    school.description = text("description").trimmed();
    return school;
}

QJsonArray schools_of(const QJsonValue &data)
{
    // toObject and toArray give empty values for a wrong type, so a bare array or a missing key
    // ends as no schools. {"schools": [{"id": 1}, 5, null]} yields one record.
    const QJsonValue schools = data.toObject().value(QStringLiteral("schools"));
    QJsonArray records;
    for (const QJsonValue &entry : schools.toArray()) {
        if (entry.isObject())
            records.append(entry);
    }
    return records;
}

QString dial_number(const QString &phone)
{
    QString number;
    // "(+7) 12-3+4" becomes "+71234": the second plus comes after a digit and is dropped. Only the
    // digits 0 to 9 count, not those of other scripts.
    for (const QChar c : phone.trimmed()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            number.append(c);
        else if (c == QLatin1Char('+') && number.isEmpty())
            number.append(c);
    }
    return number;
}

QString error_text(const QString &code, const QString &message)
{
    static const QStringList offline = {QStringLiteral("TIMEOUT"), QStringLiteral("NETWORK_ERROR"),
                                        QStringLiteral("NETWORK"), QStringLiteral("CONNECTION_ERROR")};
    if (offline.contains(code))
        return QStringLiteral("Нет соединения с сервером. Проверьте интернет и повторите.");
    if (code == QLatin1String("RATE_LIMITED"))
        return QStringLiteral("Слишком много запросов. Подождите немного и повторите.");
    const QString trimmed = message.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Не удалось загрузить данные. Попробуйте ещё раз.") : trimmed;
}

void TapTracker::press(const QString &key, QPointF position, qint64 now_ms)
{
    key_ = key;
    position_ = position;
    pressed_ms_ = now_ms;
}

bool TapTracker::release(const QString &key, QPointF position, qint64 now_ms)
{
    // Both limits are inclusive, and the distance is the straight line between the two points. A
    // press at (100, 200) released at (110, 210) after 500 ms moved about 14.1 and is a tap;
    // released at (100, 220) it moved 20 and is not. The null test is needed because Qt holds a
    // null and an empty string equal.
    const bool tap = !key_.isNull() && key_ == key && QLineF(position_, position).length() <= MAX_DISTANCE &&
        now_ms - pressed_ms_ <= MAX_MS;
    key_ = QString();
    return tap;
}

} // namespace HelpTabRules
