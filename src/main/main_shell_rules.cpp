/*
 * Turns server data and simple flags into the texts and choices the shell shows, without keeping
 * state or touching a widget, so each result follows from the arguments alone. Header texts build
 * on the role caption, and both read names through one helper so that they treat odd server values
 * alike. The update notice rests on a version comparison, which in turn splits versions into
 * numbers. The link in a notice is passed on unchecked and goes through a separate function before
 * it is opened.
 */
#include "main/main_shell_rules.h"

#include "platform/json_text.h"

#include <QStringList>
#include <QUrl>

#include <limits>

namespace ShellRules {

namespace {

// A name the server wrote, as every screen reads its texts: a number as its digits, and the
// server's "<null>" as nothing.
QString shown_text(const QJsonValue &value)
{
    static constexpr JsonTextOptions SHOWN{.whole = JsonText::Whole::DigitsWhileExact,
                                           .number = JsonText::Number::Shortest,
                                           .trimmed = true,
                                           .null_text = true};
    return json_text(value, SHOWN);
}

} // namespace

// The limit itself counts as a tablet. The shell still narrows the result to the columns that fit.
int launcher_columns(double visible_width)
{
    return visible_width >= LAUNCHER_TABLET_WIDTH ? TILE_COLUMNS_TABLET : TILE_COLUMNS_PHONE;
}

// Roles are matched exactly, and an unknown or missing one reads as a guest. teacherKind is looked
// at for teachers alone. A teacher of kind "theory" at school "Школа 5" gives "Преподаватель
// теории · Школа 5".
QString role_caption(const QJsonObject &user)
{
    const QString role = user.value(QStringLiteral("role")).toString();
    QString caption;
    if (role == QLatin1String("student")) {
        caption = QStringLiteral("Ученик");
    } else if (role == QLatin1String("teacher")) {
        const QString kind = user.value(QStringLiteral("teacherKind")).toString();
        caption = kind == QLatin1String("theory") ? QStringLiteral("Преподаватель теории")
            : kind == QLatin1String("instructor") ? QStringLiteral("Инструктор")
                                                  : QStringLiteral("Преподаватель");
    } else if (role == QLatin1String("admin")) {
        caption = QStringLiteral("Администратор");
    } else if (role == QLatin1String("superadmin")) {
        caption = QStringLiteral("Суперадминистратор");
    } else {
        caption = QStringLiteral("Гость");
    }
    const QString school = shown_text(user.value(QStringLiteral("schoolName")));
    // Both values go in with one arg call, so a "%1" or "%2" inside the school's name stays as
    // written.
    return school.isEmpty() ? caption : QStringLiteral("%1 · %2").arg(caption, school);
}

// Starts from the guest's texts and replaces what the user's data allows. A signed-in user without
// a name is called "Пользователь" in the header, while the greeting stays the plain
// "Здравствуйте".
HeaderTexts header_texts(bool signed_in, const QJsonObject &user)
{
    HeaderTexts texts{QStringLiteral("Гость"), QStringLiteral("Здравствуйте"),
                      QStringLiteral("Без входа доступны билеты ПДД")};
    if (!signed_in)
        return texts;
    const QString name = shown_text(user.value(QStringLiteral("fullName")));
    texts.caption = role_caption(user);
    texts.header_name = name.isEmpty() ? QStringLiteral("Пользователь") : name;
    if (!name.isEmpty())
        texts.greeting = QStringLiteral("Здравствуйте, %1").arg(name);
    return texts;
}

// The first obstacle found is the one reported, so the order of the tests is the order of
// importance. A missing push_enabled counts as off, but a missing permission or fcm_available
// counts as fine; an empty status therefore falls through to the last line.
QString notifications_status_for(const QJsonObject &status, bool signed_in, bool online)
{
    if (!signed_in)
        return QStringLiteral("Войдите, чтобы получать уведомления о занятиях и чате");
    if (!online)
        return QStringLiteral("Нет сети");
    if (status.value(QStringLiteral("push_enabled")).toBool(false))
        return QStringLiteral("Уведомления включены");
    if (!status.value(QStringLiteral("notifications_permission")).toBool(true))
        return QStringLiteral("Разрешите уведомления в настройках");
    if (!status.value(QStringLiteral("fcm_available")).toBool(true))
        return QStringLiteral("Уведомления приходят только в приложении");
    return QStringLiteral("Разрешите уведомления в настройках");
}

// 0 and negative counts give an empty text, 99 gives "99", and 100 and more give "99+".
QString badge_text(int unread_chats)
{
    if (unread_chats <= 0)
        return QString();
    return unread_chats >= 100 ? QStringLiteral("99+") : QString::number(unread_chats);
}

// Gives the exact count where the badge shortens it: 250 stays 250 here.
QString chat_tooltip(int unread_chats)
{
    return unread_chats > 0 ? QStringLiteral("Чаты · непрочитанных: %1").arg(unread_chats) : QStringLiteral("Чаты");
}

QString settings_tooltip(bool pin_set)
{
    return pin_set ? QStringLiteral("Настройки · PIN включён") : QStringLiteral("Настройки");
}

// Empty pieces are dropped and a piece without digits counts as 0, so "v2..10" gives 2 and 10. All
// digits of a piece are joined: "3-rc4" gives 34.
QList<int> version_parts(const QString &value)
{
    QList<int> parts;
    const QStringList pieces = value.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        // Digits only, in order; a piece too long for an int stops growing instead of wrapping.
        qint64 number = 0;
        for (const QChar c : piece) {
            // number is at most the largest int before each step, so ten times it plus a digit
            // fits in 64 bits and the cap is applied before anything can wrap.
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                number = qMin<qint64>(number * 10 + (c.unicode() - '0'), std::numeric_limits<int>::max());
        }
        parts << int(number);
    }
    return parts;
}

// Compares number by number, so "1.9" is older than "1.10". Missing parts count as 0, which makes
// "1.2" and "1.2.0" equal, and equal versions are not older.
bool version_is_older(const QString &a, const QString &b)
{
    const QList<int> pa = version_parts(a);
    const QList<int> pb = version_parts(b);
    const qsizetype n = qMax(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = i < pa.size() ? pa[i] : 0;
        const int y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y;
    }
    return false;
}

// Unusable data returns the notice as constructed, while a version that is up to date asks for
// Hide explicitly. With "1.4.0" installed, "1.5.0" latest and "1.4.2" as minSupported, the notice
// is shown (4 < 5) and marked mandatory (0 < 2).
UpdateNotice update_notice_for(const QJsonValue &data, const QString &installed)
{
    UpdateNotice notice;
    const QJsonValue android = data.toObject().value(QStringLiteral("android"));
    if (!data.isObject() || !android.isObject())
        return notice;
    const QJsonObject entry = android.toObject();
    const QString latest = entry.value(QStringLiteral("latest")).toString().trimmed();
    if (latest.isEmpty())
        return notice;
    // Decided before minSupported is read, so an installed version that is not behind latest gets
    // no mandatory notice.
    if (!version_is_older(installed, latest)) {
        notice.action = UpdateNotice::Action::Hide;
        return notice;
    }
    QString sentence = entry.value(QStringLiteral("notice")).toString().trimmed();
    if (sentence.isEmpty())
        sentence = QStringLiteral("Доступна новая версия — обновите приложение");
    const QString min_supported = entry.value(QStringLiteral("minSupported")).toString().trimmed();
    const bool mandatory = !min_supported.isEmpty() && version_is_older(installed, min_supported);
    notice.action = UpdateNotice::Action::Show;
    notice.text = QStringLiteral("%1. У вас %2, доступна %3.").arg(sentence, installed, latest);
    if (mandatory)
        notice.text += QStringLiteral(" Обновление обязательное: эта версия больше не поддерживается.");
    notice.url = entry.value(QStringLiteral("url")).toString().trimmed();
    return notice;
}

// Accepts a link that parses strictly, is http or https and names a host. Any other, an empty one
// or another scheme included, gives default_url, which is returned as it came.
QString update_link_to_open(const QString &link, const QString &default_url)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url.toString();
    return default_url;
}

} // namespace ShellRules
