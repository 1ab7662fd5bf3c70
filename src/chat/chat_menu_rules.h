#pragma once

#include "services/api_outcome.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The chat window's action sheet as pure rules: which actions a message and the chat offer,
// the one-line preview under the sheet's title, what copying a message puts on the clipboard,
// the texts of a failed message action and where each sheet button leads.
namespace ChatMenuRules {

// One button of the sheet: the id the dispatch receives, its caption, and whether it is drawn
// in the danger colour.
struct SheetAction {
    QString id;
    QString text;
    bool danger = false;
    bool operator==(const SheetAction &) const = default;
};

// The message menu opened from the conversation, or from a row of the history viewer.
enum class Scope { Chat, History };

constexpr int PREVIEW_CHARS = 80;

inline const QString MESSAGE_TITLE = QStringLiteral("Сообщение");
inline const QString CHAT_TITLE = QStringLiteral("Чат");
inline const QString CHAT_SUBTITLE = QStringLiteral("Поиск, история, выбор сообщений и очистка переписки");
inline const QString TEMPLATES_SUBTITLE =
    QStringLiteral("Вставим готовый текст в поле ввода — отправьте, когда будете готовы");
inline const QString CANCEL_TEXT = QStringLiteral("Отмена");
inline const QString PHOTO_TEXT = QStringLiteral("📷 Фото");

QList<SheetAction> message_actions(const QJsonObject &message, Scope scope, bool can_delete_for_all);
QList<SheetAction> chat_actions();

// The text on one line, 80 characters at most with the ellipsis; "📷 Фото" for a bare photo.
QString message_preview(const QJsonObject &message);

// What "Копировать" does with a message: the clipboard's new text ("" leaves it alone) and
// the toast.
struct Copy {
    QString clipboard;
    QString toast;
    bool error = false;
};
Copy copy_of(const QJsonObject &message, const QString &api_base_url);

// What a sheet button leads to, by the sheet's mode.
enum class Effect {
    Close, // "Отмена", a press on nothing known
    InsertTemplate,
    Search,
    History,
    Select,
    Clear,
    ClearConfirm,
    BulkDeleteConfirm,
    Reload,
    Reply,
    DeleteAll,
    DeleteConfirm,
    DeleteMine,
    Copy,
};
Effect effect_of(const QString &mode, const QString &action_id);

} // namespace ChatMenuRules

// The role's quick replies: fixed texts a user puts into the field with one press.
class ChatTemplates {
public:
    struct Entry {
        QString id;
        QString text;
        QString body;
        bool operator==(const Entry &) const = default;
    };
    // The teacher's set is the same for either kind of teacher; an unknown role has none.
    static QList<Entry> for_role(const QString &role, const QString &teacher_kind = QString());
    static QString title_for_role(const QString &role);
    static QString body_for(const QString &role, const QString &action_id, const QString &teacher_kind = QString());
    // The field after a template went in: the body alone in an empty field, else the field's
    // trimmed text, one blank and the body.
    static QString inserted(const QString &field_text, const QString &body);
};
