/*
 * Turns stored preferences, health data and advert answers into the Russian texts and small values
 * that the settings cards, toasts and diagnostics show. The functions work from their arguments
 * and from SettingsStore's static lookups, so none has to be called before another. What stays
 * between calls is the card descriptions, each built once on first use. Free text from the user,
 * health and advert records passes through trimmed_text before it is tested for emptiness, so
 * blank text counts as missing. Addresses for both the short server caption and the detailed lines
 * go through shown_address.
 */
#include "settings/settings_tab_rules.h"

#include "platform/json_text.h"
#include "settings/settings_store.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace SettingsRules {

namespace {

// 1440; the last valid minute of a day is therefore 1439, which is 23:59.
constexpr int kMinutesPerDay = 24 * 60;

// Trims after the conversion, so callers can treat a value of nothing but spaces like a missing
// one with a plain isEmpty().
QString trimmed_text(const QJsonValue &value)
{
    return json_text(value, JsonText::DISPLAY).trimmed();
}

} // namespace

// Like the other card functions, returns a function-local static: it is built on the first call
// and lives until the program ends, so callers may hold the reference. The name is a string
// literal and needs no owner either.
const Card &scale_card()
{
    static const Card card{"ScaleCard", QStringLiteral("Размер интерфейса"),
                           QStringLiteral("Применяется сразу, перезапуск не нужен")};
    return card;
}

const Card &appearance_card()
{
    static const Card card{"AppearanceCard", QStringLiteral("Оформление"),
                           QStringLiteral("Тема меняется сразу, без перезапуска")};
    return card;
}

const Card &notifications_card()
{
    static const Card card{"NotificationsSettingsCard", QStringLiteral("Уведомления"),
                           QStringLiteral("Какие события показывать в приложении")};
    return card;
}

const Card &maintenance_card()
{
    static const Card card{"MaintenanceCard", QStringLiteral("Технические работы"),
                           QStringLiteral("Ночное окно обновления сервиса")};
    return card;
}

const Card &pin_card()
{
    static const Card card{"PinCard", QStringLiteral("PIN-код"),
                           QStringLiteral("Код спрашивается при запуске приложения")};
    return card;
}

const Card &security_card()
{
    static const Card card{"SecurityCard", QStringLiteral("Безопасность"),
                           QStringLiteral("Защита аккаунта и история входов")};
    return card;
}

const Card &about_card()
{
    static const Card card{"AboutCard", QStringLiteral("О приложении"), QString()};
    return card;
}

const Card &onboarding_card()
{
    static const Card card{"OnboardingCard", QStringLiteral("Подсказки"), QStringLiteral("Короткий тур по приложению")};
    return card;
}

const Card &account_card()
{
    static const Card card{"AccountCard", QStringLiteral("Аккаунт"), QString()};
    return card;
}

// The comparison is exact and case-sensitive; an empty or unknown role is refused.
bool may_open_security(const QString &role)
{
    return role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

// --- Scale -----------------------------------------------------------------------------------

int percent_of(double factor)
{
    // Rounds instead of truncating, because a factor such as 1.15 times 100 may land just below
    // the whole number and would otherwise show one percent less.
    return int(std::lround(factor * 100.0));
}

QString scale_label(const QJsonObject &preset)
{
    return QStringLiteral("%1 · %2 %")
        .arg(preset.value(QLatin1String("title")).toString())
        .arg(percent_of(preset.value(QLatin1String("value")).toDouble()));
}

QString scale_caption(double current)
{
    return QStringLiteral("Текущий размер: %1 · %2 %")
        .arg(SettingsStore::scale_title(current))
        .arg(percent_of(current));
}

// The result also serves as a button id, since the view numbers its scale buttons by position in
// the same preset list. The first match wins; a factor between presets gives -1, which matches no
// button.
int preset_index_of(double factor)
{
    const QList<QJsonObject> presets = SettingsStore::scale_presets();
    for (int i = 0; i < presets.size(); ++i) {
        if (std::abs(presets[i].value(QLatin1String("value")).toDouble() - factor) < 1e-6)
            return i;
    }
    return -1;
}

QString scale_toast(double applied)
{
    return QStringLiteral("Размер интерфейса: %1").arg(SettingsStore::scale_title(applied));
}

// --- Theme and vibration ---------------------------------------------------------------------

QString theme_caption(const QString &chosen, const QString &kit_mode)
{
    // Any mode but "light" reads as dark, an empty one included. The caption names the mode in
    // force even when the choice is to follow the system, so the user sees what that resolved to.
    const QString resolved = kit_mode == QLatin1String("light") ? QStringLiteral("светлая") : QStringLiteral("тёмная");
    if (chosen == SettingsStore::THEME_SYSTEM)
        return QStringLiteral("Сейчас: как в системе · %1").arg(resolved);
    return QStringLiteral("Сейчас: %1").arg(resolved);
}

QString theme_toast(const QString &mode)
{
    return QStringLiteral("Тема: %1").arg(SettingsStore::theme_title(mode));
}

QString vibration_toast(bool on)
{
    return on ? QStringLiteral("Вибрация включена") : QStringLiteral("Вибрация выключена");
}

// --- Notifications and quiet hours -----------------------------------------------------------

QString notification_toast(const QString &key, bool on)
{
    // Both values go into one arg() call, which fills the places in a single pass; a percent sign
    // with a digit inside the title is not taken for a place to fill.
    return QStringLiteral("%1: %2").arg(SettingsStore::notification_title(key),
                                        on ? QStringLiteral("вкл") : QStringLiteral("выкл"));
}

QString quiet_toast(bool on)
{
    return on ? QStringLiteral("Тихие часы включены") : QStringLiteral("Тихие часы выключены");
}

// Walks the 48 half-hour marks and slips the stored minute in at most once. For 615 (10:15) the
// mark 630 satisfies 615 > 600 and 615 < 630, so the list runs 600, 615, 630. A stored 600 is
// already a mark and adds nothing.
QList<int> quiet_minutes(int stored_minute)
{
    QList<int> minutes;
    // An out-of-range value is pulled to the nearest end of the day: -5 becomes 0 and 1500 becomes
    // 1439.
    const int stored = std::clamp(stored_minute, 0, kMinutesPerDay - 1);
    for (int minute = 0; minute < kMinutesPerDay; minute += 30) {
        // An off-grid time goes in just before the first grid time after it.
        if (stored % 30 != 0 && stored > minute - 30 && stored < minute)
            minutes.append(stored);
        minutes.append(minute);
    }
    // The loop ends at 1410 (23:30), so a later time has no mark after it to go before. 1425 is
    // added here as the last entry, which keeps the list ascending.
    if (stored > minutes.constLast())
        minutes.append(stored);
    return minutes;
}

QuietState quiet_state(bool enabled, const QString &from, const QString &to, bool active)
{
    // When quiet hours are off, the times and the active flag are ignored.
    if (!enabled)
        return {QStringLiteral("Тихие часы выключены — тосты показываются круглосуточно"), Tone::Muted};
    return {QStringLiteral("Тосты не показываются с %1 до %2%3")
                .arg(from, to, active ? QStringLiteral(" · сейчас действуют") : QString()),
            active ? Tone::Accent : Tone::Muted};
}

QString maintenance_toast(bool on)
{
    return on ? QStringLiteral("Режим техработ включён") : QStringLiteral("Режим техработ выключен");
}

// --- About and account -----------------------------------------------------------------------

QString version_line(const QString &version)
{
    const QString text = version.trimmed();
    return QStringLiteral("Версия: %1").arg(text.isEmpty() ? QStringLiteral("—") : text);
}

QString server_line(const QString &base_url)
{
    return QStringLiteral("Сервер: %1").arg(shown_address(base_url));
}

QString account_caption(bool logged_in, const QJsonObject &user)
{
    // Login state is decided first, so a user record left over after logout cannot put a name in
    // the caption.
    if (!logged_in)
        return QStringLiteral("Гость: без входа доступны билеты ПДД");
    const QString name = trimmed_text(user.value(QLatin1String("fullName")));
    return name.isEmpty() ? QStringLiteral("Вы вошли в аккаунт") : QStringLiteral("Вы вошли как %1").arg(name);
}

QString shown_address(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Strict parsing alone would accept a relative address, so a scheme and a host are required
    // too; a bare host name shows the dash. The port and the path stay visible.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("—");
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QList<DetailLine> server_lines(const QString &base_url, const QString &ws_url, bool online, const QJsonObject &health)
{
    QList<DetailLine> lines{{QStringLiteral("Адрес API"), shown_address(base_url)},
                            {QStringLiteral("WebSocket"), shown_address(ws_url)}};
    // Without a connection the health record is not read at all, so figures from an earlier answer
    // do not appear beside the offline status.
    if (!online) {
        lines.append({QStringLiteral("Статус"), QStringLiteral("нет связи с сервером")});
        return lines;
    }
    // A missing latency becomes -1 and then 0, and a negative one also shows as 0 ms.
    const int latency = std::max(health.value(QLatin1String("latency_ms")).toInt(-1), 0);
    lines.append({QStringLiteral("Статус"), QStringLiteral("онлайн · %1 мс").arg(latency)});
    QStringList parts;
    // Blank fields are skipped, so no stray separators appear; if all three are blank the whole
    // line is left out.
    for (const char *key : {"status", "mode", "version"}) {
        const QString part = trimmed_text(health.value(QLatin1String(key)));
        if (!part.isEmpty())
            parts << part;
    }
    if (!parts.isEmpty())
        lines.append({QStringLiteral("Сервер"), parts.join(QStringLiteral(" · "))});
    return lines;
}

// --- Adverts ---------------------------------------------------------------------------------

QString ads_status_text(const QJsonValue &answer)
{
    if (answer.isUndefined() || answer.isNull())
        return {};
    if (answer.isString())
        return answer.toString().trimmed();
    // Numbers, booleans and arrays have no fields to look up, so they are shown as plain text.
    if (!answer.isObject())
        return json_text(answer, JsonText::DISPLAY).trimmed();

    const QJsonObject record = answer.toObject();
    // The order of the keys is their priority: the first one that is not blank is the whole
    // answer, and the availability flags below are then not looked at.
    for (const char *key : {"status", "text", "message", "summary"}) {
        const QString value = trimmed_text(record.value(QLatin1String(key)));
        if (!value.isEmpty())
            return value;
    }
    // A record with neither a text nor the availability flag is shown as compact JSON, so an
    // unfamiliar answer stays visible.
    if (!record.contains(QLatin1String("available")))
        return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    if (!record.value(QLatin1String("available")).toBool())
        return QStringLiteral("Реклама недоступна на этом устройстве (нужна Android-сборка с плагином)");
    // Builds the line from the state flags, leaving out zero counters and a blank error. With
    // inited true, shown_today 2 and limiter_left_sec 30 it reads "SDK готов, показов сегодня: 2,
    // лимит ещё 30 с".
    QStringList parts;
    parts << (record.value(QLatin1String("inited")).toBool() ? QStringLiteral("SDK готов")
                                                             : QStringLiteral("SDK инициализируется"));
    if (const int shown = record.value(QLatin1String("shown_today")).toInt(); shown > 0)
        parts << QStringLiteral("показов сегодня: %1").arg(shown);
    if (const int left = record.value(QLatin1String("limiter_left_sec")).toInt(); left > 0)
        parts << QStringLiteral("лимит ещё %1 с").arg(left);
    if (const QString error = trimmed_text(record.value(QLatin1String("last_error"))); !error.isEmpty())
        parts << QStringLiteral("ошибка: %1").arg(error);
    return parts.join(QStringLiteral(", "));
}

QString ads_unavailable_toast(const QString &reason)
{
    const QString text = reason.trimmed();
    return text.isEmpty() ? QStringLiteral("Реклама недоступна") : QStringLiteral("Реклама недоступна: %1").arg(text);
}

bool ads_check_allowed(bool service_present, const QString &role)
{
    // Both conditions must hold; the role match is exact, so staff and guests cannot start the
    // check even where the service exists.
    return service_present && role == QLatin1String("student");
}

// --- Cache reset -----------------------------------------------------------------------------

QString reset_confirmation(int unsent_changes)
{
    const QString base = QStringLiteral("Удалить локальный кэш расписания и материалов? Данные загрузятся заново.");
    // Zero or a negative count adds no warning; with 3 a second line says that three changes will
    // be lost.
    if (unsent_changes <= 0)
        return base;
    return base + QStringLiteral("\nНе отправлено изменений: %1 — они будут потеряны.").arg(unsent_changes);
}

QString reset_toast(int removed)
{
    return removed <= 0 ? QStringLiteral("Кэш уже пуст") : QStringLiteral("Кэш сброшен: %1 файл(ов)").arg(removed);
}

} // namespace SettingsRules
