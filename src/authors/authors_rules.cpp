/*
 * Holds the authors section's fixed texts and credit list, and builds the support mail link from
 * them.
 */
#include "authors/authors_rules.h"

#include <QUrl>

namespace AuthorsRules {

const QString SUPPORT_EMAIL = QStringLiteral(ZORVEL_SUPPORT_EMAIL);
const QString MAIL_SUBJECT = QStringLiteral("Зорвел: вопрос по приложению");
const QString ADS_CAPTION = QStringLiteral("Реклама помогает поддерживать проект");
const QString MAIL_FAILED_FORMAT = QStringLiteral("Почта не открылась — напишите на %1");

const QList<Credit> &credits()
{
    // Built on the first call and shared afterwards. It reads SUPPORT_EMAIL, so it must not be
    // called while other files' globals are still being initialised.
    static const QList<Credit> list{
        {QStringLiteral("О"), QStringLiteral("Орвин"), QStringLiteral("руководитель проекта, идея и развитие"),
         SUPPORT_EMAIL},
        {QStringLiteral("⌨"), QStringLiteral("Команда разработки"), QStringLiteral("мобильное приложение и сервер"),
         QString()},
        {QStringLiteral("◎"), QStringLiteral("Дизайн и UX"), QStringLiteral("интерфейс, иконки и оформление"),
         QString()},
        {QStringLiteral("★"), QStringLiteral("Благодарности"), QStringLiteral("revudured «Тарвис»"), QString()},
    };
    return list;
}

QString mail_url(const QString &address, const QString &subject)
{
    // Both values go into one arg() call: with chained calls, escapes such as "%20" in the
    // inserted text could be taken for place markers.
    return QStringLiteral("mailto:%1?subject=%2").arg(address, QString::fromLatin1(QUrl::toPercentEncoding(subject)));
}

} // namespace AuthorsRules
