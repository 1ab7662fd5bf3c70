#include "main/main_shell_rules.h"

namespace ShellRules {

int launcher_columns(double visible_width)
{
    return visible_width >= LAUNCHER_TABLET_WIDTH ? TILE_COLUMNS_TABLET : TILE_COLUMNS_PHONE;
}

QString role_caption(const QJsonObject &user)
{
    const QString role = user.value(QStringLiteral("role")).toString();
    QString caption;
    if (role == QLatin1String("student")) {
        caption = QStringLiteral("Ученик");
    } else if (role == QLatin1String("teacher")) {
        const QString kind = user.value(QStringLiteral("teacherKind")).toString();
        caption = kind == QLatin1String("theory")       ? QStringLiteral("Преподаватель теории")
                  : kind == QLatin1String("instructor") ? QStringLiteral("Инструктор")
                                                        : QStringLiteral("Преподаватель");
    } else if (role == QLatin1String("admin")) {
        caption = QStringLiteral("Администратор");
    } else if (role == QLatin1String("superadmin")) {
        caption = QStringLiteral("Суперадминистратор");
    } else {
        caption = QStringLiteral("Гость");
    }
    const QString school = user.value(QStringLiteral("schoolName")).toString().trimmed();
    return school.isEmpty() ? caption : QStringLiteral("%1 · %2").arg(caption, school);
}

HeaderTexts header_texts(bool signed_in, const QJsonObject &user)
{
    HeaderTexts texts{QStringLiteral("Гость"), QStringLiteral("Здравствуйте"),
                      QStringLiteral("Без входа доступны билеты ПДД")};
    if (!signed_in)
        return texts;
    const QString name = user.value(QStringLiteral("fullName")).toString().trimmed();
    texts.caption = role_caption(user);
    texts.header_name = name.isEmpty() ? QStringLiteral("Пользователь") : name;
    if (!name.isEmpty())
        texts.greeting = QStringLiteral("Здравствуйте, %1").arg(name);
    return texts;
}

} // namespace ShellRules
