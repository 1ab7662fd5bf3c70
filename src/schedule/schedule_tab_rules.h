#pragma once

#include <QString>

// What the slots and the journal sections show around their schedule panel, without widgets.
namespace ScheduleTabRules {

inline const QString TAB_CAPTION = QStringLiteral("Слоты");
inline const QString TITLE_TEXT = QStringLiteral("Слоты");
inline const QString PLUS_TOOLTIP = QStringLiteral("Открыть новые слоты");
inline const QString STUDENT_SUBTITLE = QStringLiteral("60 дней · 9 времён · запись в один тап по слоту");
inline const QString TEACHER_SUBTITLE = QStringLiteral("60 дней · 9 времён · тап по слоту меняет его состояние");
inline const QString GUEST_TITLE = QStringLiteral("Войдите, чтобы открыть слоты");
inline const QString GUEST_HINT =
    QStringLiteral("Запись на занятия и управление слотами доступны после входа в аккаунт");
inline const QString UNAVAILABLE_TITLE = QStringLiteral("Модуль «Слоты» недоступен");
inline const QString UNAVAILABLE_HINT = QStringLiteral("Сцена панели слотов не найдена в этой сборке");
inline const QString OFFLINE_TEXT = QStringLiteral("Нет связи");
inline const QString PENDING_TEXT = QStringLiteral("Проверка…");
inline const QString SUMMARY_PREFIX = QStringLiteral("Ближайшие: ");
inline const QString SUMMARY_TOOLTIP = QStringLiteral("Будущие занятия по вашим слотам");

// How the panel is opened for a role.
enum class PanelMode { Student, Teacher, Admin };
PanelMode mode_for_role(const QString &role);

QString subtitle(bool logged_in, const QString &role);
// Only a signed-in teacher opens slots; administrators look on.
bool can_open_slots(bool logged_in, const QString &role);
// Empty when nobody is signed in or there is no panel; the count 0 still reads.
QString summary_text(bool logged_in, bool has_panel, int upcoming);

// The connection chip of both sections.
enum class NetChip { Hidden, Offline, Checking };
NetChip net_chip(bool online, bool checked);

} // namespace ScheduleTabRules

namespace JournalTabRules {

inline const QString TAB_CAPTION = QStringLiteral("Журнал");
inline const QString TITLE_TEXT = QStringLiteral("Журнал занятий");
inline const QString SUBTITLE_TEACHER = QStringLiteral("Отмены, отметки занятий и статистика учеников");
inline const QString SUBTITLE_STUDENT = QStringLiteral("Ваши занятия, отметки и посещаемость");
inline const QString GUEST_TITLE = QStringLiteral("Войдите, чтобы открыть журнал");
inline const QString GUEST_HINT =
    QStringLiteral("Запросы на отмену, отметки занятий и статистика доступны после входа в аккаунт");
inline const QString UNAVAILABLE_TITLE = QStringLiteral("Модуль «Журнал» недоступен");
inline const QString UNAVAILABLE_HINT = QStringLiteral("Сцена панели журнала не найдена в этой сборке");
inline const QString DOWNLOAD_TEXT = QStringLiteral("Скачать расписание");
inline const QString NO_DOWNLOAD_TEXT = QStringLiteral("Расписание недоступно");

QString subtitle(bool logged_in, const QString &role);

} // namespace JournalTabRules
