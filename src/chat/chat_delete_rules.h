#pragma once

#include "services/api_outcome.h"

#include <QJsonObject>
#include <QString>

// Who may delete a message for everyone, and the texts of deleting, hiding and clearing.
namespace ChatDeleteRules {

// How long an author may delete a message for everyone (the menu offers it by the same rule).
constexpr qint64 EDIT_WINDOW_SEC = 900;
// The most pages of 50 that clearing reads to collect a conversation's ids.
constexpr int CLEAR_MAX_PAGES = 40;

inline const QString DELETE_ALL_TITLE = QStringLiteral("Удалить у всех?");
inline const QString DELETE_ALL_SUBTITLE =
    QStringLiteral("Сообщение исчезнет у собеседника и в истории. Отменить это нельзя.");
inline const QString DELETE_ALL_CAPTION = QStringLiteral("Удалить у всех");
inline const QString CLEAR_TITLE = QStringLiteral("Очистить переписку?");
inline const QString CLEAR_SUBTITLE = QStringLiteral(
    "Сообщения исчезнут из этого чата у вас. Старые чужие сообщения сервер может не разрешить удалить — тогда они "
    "останутся только у собеседника.");
inline const QString CLEAR_CAPTION = QStringLiteral("Очистить");
inline const QString BULK_SUBTITLE =
    QStringLiteral("Сообщения исчезнут у собеседника и в истории. Отменить это нельзя.");
inline const QString BULK_CAPTION = QStringLiteral("Удалить");
inline const QString CANCEL_CAPTION = QStringLiteral("Отмена");
QString bulk_title(int count);

inline const QString DELETED_FOR_ALL = QStringLiteral("Сообщение удалено у всех");
inline const QString HIDDEN_FOR_ME = QStringLiteral("Сообщение скрыто у вас. У собеседника оно осталось.");
inline const QString HIDE_NOT_SAVED =
    QStringLiteral("Не удалось сохранить на устройстве: сообщение скрыто только до закрытия чата.");
inline const QString CLEAR_NOT_SAVED = QStringLiteral(
    "Не удалось сохранить на устройстве: после повторного открытия чата скрытые сообщения появятся снова.");
inline const QString COLLECT_FAILED = QStringLiteral("Не удалось получить переписку. Проверьте связь и повторите.");
inline const QString CLEARED = QStringLiteral("Переписка очищена");

bool can_moderate(const QString &role);
// A `createdAt` that cannot be read counts as within the window: the server decides anyway.
bool within_edit_window(const QJsonObject &message, qint64 now_unix);
bool can_delete_for_all(const QJsonObject &message, const QString &my_id, const QString &role, qint64 now_unix);
// The user's own message that the user may still delete for everyone, whatever the role: what
// clearing may take from the server besides its own bulk call.
bool may_clear_on_server(const QJsonObject &message, const QString &my_id, qint64 now_unix);

// The text of a failed delete.
QString action_error_text(const ApiOutcome &outcome);
QString edit_window_text();

QString bulk_delete_toast(int deleted, int skipped);
// Nothing deleted is shown as an error.
inline bool bulk_delete_toast_is_error(int deleted)
{
    return deleted == 0;
}

// What clearing message by message came to.
struct ClearTally {
    int collected = 0; // ids hidden for the user
    int deleted = 0; // of those, deleted on the server as well
    // The collection stopped before the oldest message (the page limit, a failed page): older
    // messages are still in the chat.
    bool complete = true;
};
QString clear_toast(const ClearTally &tally);

} // namespace ChatDeleteRules
