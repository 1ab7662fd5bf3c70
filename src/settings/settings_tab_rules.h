#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// What the settings section shows, worked out without widgets: captions, state lines, the
// quiet-hour lists, the account caption, the advert status, the diagnostics lines and the
// texts of the cache reset. Every function is pure and table-tested.
namespace SettingsRules {

inline const QString TITLE = QStringLiteral("Настройки");
inline const QString SUBTITLE = QStringLiteral("Внешний вид, защита и данные приложения");
inline const QString SCALE_PREVIEW = QStringLiteral("Пример текста: расписание, билеты ПДД и чат");

// A card of the section: its node name, heading and subtitle (empty: none).
struct Card {
    const char *name;
    QString heading;
    QString subtitle;
};
const Card &scale_card();
const Card &appearance_card();
const Card &notifications_card();
const Card &maintenance_card();
const Card &pin_card();
const Card &security_card();
const Card &about_card();
const Card &onboarding_card();
const Card &account_card();

// Roles that see the security card and may open the security screen.
bool may_open_security(const QString &role);
inline const QString SECURITY_HINT =
    QStringLiteral("Двухфакторная аутентификация добавляет код из приложения при входе. Журнал входов показывает, "
                   "кто и откуда входил в аккаунты школы.");
inline const QString SECURITY_DENIED = QStringLiteral("Раздел доступен администраторам");
inline const QString SECURITY_MISSING = QStringLiteral("Экран безопасности недоступен");
// The layout path of the security screen in the screen registry.
inline const QString SECURITY_LAYOUT = QStringLiteral("scenes/settings/security_screen");

// Scale.
int percent_of(double factor);
QString scale_label(const QJsonObject &preset);
QString scale_caption(double current);
// The index of the preset whose value equals the factor within floating-point tolerance, -1
// when none does.
int preset_index_of(double factor);
QString scale_toast(double applied);

// Theme.
QString theme_caption(const QString &chosen, const QString &kit_mode);
QString theme_toast(const QString &mode);

// Vibration.
inline const QString VIBRATION_TITLE = QStringLiteral("Вибрация");
inline const QString VIBRATION_HINT = QStringLiteral("Короткий отклик на тап, успех и ошибку");
inline const QString VIBRATION_UNAVAILABLE = QStringLiteral("Вибрация недоступна на этом устройстве");
QString vibration_toast(bool on);

// Notifications and quiet hours.
QString notification_toast(const QString &key, bool on);
inline const QString QUIET_TITLE = QStringLiteral("Тихие часы");
inline const QString QUIET_HINT = QStringLiteral("Не показывать тосты ночью");
QString quiet_toast(bool on);
// The minutes the quiet-hour lists offer: every half hour of the day, and the stored minute
// in its place among them when it lies off that grid, so that the list shows what is stored.
QList<int> quiet_minutes(int stored_minute);
enum class Tone { Muted, Accent, Success, Danger };
struct QuietState {
    QString text;
    Tone tone = Tone::Muted;
};
QuietState quiet_state(bool enabled, const QString &from, const QString &to, bool active);

// Maintenance.
inline const QString MAINTENANCE_TITLE = QStringLiteral("Показывать режим техработ 23:00–01:00");
inline const QString MAINTENANCE_HINT =
    QStringLiteral("С 23:00 до 01:00 по Москве вместо интерфейса — экран обновления и план занятий. Выключите, "
                   "чтобы не показывать.");
inline const QString MAINTENANCE_TOOLTIP = QStringLiteral("Окно 23:00–01:00 по Москве");
QString maintenance_toast(bool on);

// Onboarding.
inline const QString ONBOARDING_HINT = QStringLiteral("Показывается один раз при первом запуске. Можно пройти заново.");
inline const QString ONBOARDING_AGAIN = QStringLiteral("Показать подсказки снова");
inline const QString HELP_ALL = QStringLiteral("Все подсказки (обучение)");

// About and account.
QString version_line(const QString &version);
QString server_line(const QString &base_url);
QString account_caption(bool logged_in, const QJsonObject &user);

// An address as the diagnostics shows it: without sign-in data, query or fragment, where a
// token could stand; an address that cannot be read shows "—".
QString shown_address(const QString &address);
struct DetailLine {
    QString caption;
    QString value;
};
// The server lines of the diagnostics panel from the last known health, which the panel
// never checks itself.
QList<DetailLine> server_lines(const QString &base_url, const QString &ws_url, bool online, const QJsonObject &health);

// Adverts.
inline const QString ADS_STUDENT_HINT = QStringLiteral("Реклама показывается только ученикам");
inline const QString ADS_NOT_BUILT = QStringLiteral("Модуль рекламы не подключён в этой сборке");
inline const QString ADS_PRESENT = QStringLiteral("Модуль рекламы подключён");
inline const QString ADS_MISSING = QStringLiteral("Модуль рекламы недоступен");
inline const QString ADS_DEVICE_UNAVAILABLE = QStringLiteral("Реклама недоступна на этом устройстве");
inline const QString ADS_REQUESTED = QStringLiteral("Запрос на показ рекламы отправлен");
// The status text of an answer of the advertising service; an undefined value is no answer.
QString ads_status_text(const QJsonValue &answer);
QString ads_unavailable_toast(const QString &reason);
bool ads_check_allowed(bool service_present, const QString &role);

// Cache reset.
inline const QString RESET_TITLE = QStringLiteral("Сбросить кэш");
// The confirmation: the data loads again, and when changes wait to be sent, that they are lost.
QString reset_confirmation(int unsent_changes);
QString reset_toast(int removed);

} // namespace SettingsRules
