/*
 * The sheet's buttons, the preview, the copy result and the quick replies are computed here from
 * their arguments, with no state kept between calls. An action list gives each button an id, and
 * effect_of turns the pressed id, together with the sheet's mode, into an effect. Quick replies
 * take a second path: for_role gives the entries, body_for finds the text for an id, and inserted
 * joins it to what the field holds.
 */
#include "chat/chat_menu_rules.h"

#include "chat/chat_format.h"
#include "chat/conversation_rules.h"
#include "services/chat_api.h"

#include <QHash>

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace ChatMenuRules {

namespace {

QString one_line(QString text)
{
    text = text.trimmed();
    // The pair goes first so that a Windows line end becomes one blank; replaced singly, "a\r\nb"
    // would get two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

QList<SheetAction> message_actions(const QJsonObject &message, Scope scope, bool can_delete_for_all)
{
    QList<SheetAction> actions;
    // A deleted message offers only the cancel button.
    if (!ConversationRules::is_deleted(message)) {
        actions.append({QStringLiteral("reply"), QStringLiteral("Ответить")});
        // Selecting is left out for a row of the history viewer.
        if (scope == Scope::Chat)
            actions.append({QStringLiteral("select"), QStringLiteral("Выбрать")});
        if (can_delete_for_all)
            actions.append({QStringLiteral("delete_all"), QStringLiteral("Удалить у всех"), true});
        // Hiding a message for oneself needs no permission, so it is offered whatever
        // can_delete_for_all says.
        actions.append({QStringLiteral("delete_mine"), QStringLiteral("Удалить у себя"), true});
        actions.append({QStringLiteral("copy"), QStringLiteral("Копировать")});
    }
    actions.append({QStringLiteral("cancel"), CANCEL_TEXT});
    return actions;
}

QList<SheetAction> chat_actions()
{
    // The ids must match the table in effect_of, otherwise a press merely closes the sheet;
    // "cancel" relies on exactly that.
    return {
        {QStringLiteral("search"), QStringLiteral("Поиск")},
        {QStringLiteral("history"), QStringLiteral("История сообщений")},
        {QStringLiteral("select"), QStringLiteral("Выбрать")},
        {QStringLiteral("clear"), QStringLiteral("Очистить переписку"), true},
        {QStringLiteral("reload"), QStringLiteral("Обновить")},
        {QStringLiteral("cancel"), CANCEL_TEXT},
    };
}

QString message_preview(const QJsonObject &message)
{
    QString text = one_line(text_of(message.value(QStringLiteral("text"))));
    // The photo label stands in only when there is no text; a captioned photo shows its caption.
    if (text.isEmpty() && !trimmed_text_of(message.value(QStringLiteral("imageUrl"))).isEmpty())
        return PHOTO_TEXT;
    // 80 characters stay whole; 81 are cut to the first 77 plus the ellipsis, 78 in all.
    if (ConversationRules::char_count(text) > PREVIEW_CHARS)
        text = ConversationRules::first_chars(text, PREVIEW_CHARS - 3) + QStringLiteral("…");
    return text;
}

Copy copy_of(const QJsonObject &message, const QString &api_base_url)
{
    // Tested first because a deleted message can still carry its imageUrl:
    // ChatLiveEvents::apply_deleted blanks only the text, and the photo's link would be copied
    // otherwise.
    if (ConversationRules::is_deleted(message))
        return {QString(), QStringLiteral("Сообщение удалено — копировать нечего."), true};
    // Only the outer blanks go; line breaks inside the text are copied as they are, unlike in the
    // preview. When a message has both text and a photo, the text wins.
    const QString text = text_of(message.value(QStringLiteral("text"))).trimmed();
    if (!text.isEmpty())
        return {text, QStringLiteral("Скопировано"), false};
    const QString image = trimmed_text_of(message.value(QStringLiteral("imageUrl")));
    if (!image.isEmpty())
        return {ChatFormat::media_url(image, api_base_url), QStringLiteral("Ссылка на фото скопирована"), false};
    return {QString(), QStringLiteral("Нечего копировать: сообщение пустое."), true};
}

Effect effect_of(const QString &mode, const QString &action_id)
{
    // Template ids such as "st_move" are not in the table below, so this mode is decided before
    // the lookup and whatever the id is.
    if (mode == QLatin1String("templates"))
        return Effect::InsertTemplate;
    // Built once, on the first call that gets here. The confirm ids come from neither
    // message_actions nor chat_actions.
    static const QHash<QString, Effect> effects{
        {QStringLiteral("search"), Effect::Search},
        {QStringLiteral("history"), Effect::History},
        {QStringLiteral("select"), Effect::Select},
        {QStringLiteral("clear"), Effect::Clear},
        {QStringLiteral("clear_confirm"), Effect::ClearConfirm},
        {QStringLiteral("bulk_delete_confirm"), Effect::BulkDeleteConfirm},
        {QStringLiteral("reload"), Effect::Reload},
        {QStringLiteral("reply"), Effect::Reply},
        {QStringLiteral("delete_all"), Effect::DeleteAll},
        {QStringLiteral("delete_confirm"), Effect::DeleteConfirm},
        {QStringLiteral("delete_mine"), Effect::DeleteMine},
        {QStringLiteral("copy"), Effect::Copy},
    };
    // An id missing from the table closes the sheet instead of starting an action.
    return effects.value(action_id, Effect::Close);
}

} // namespace ChatMenuRules

namespace {

using Entry = ChatTemplates::Entry;

// The list is built on first use and shared by later calls. Ids have to stay unique within a set,
// since body_for returns the first match.
const QList<Entry> &student_set()
{
    static const QList<Entry> set{
        {QStringLiteral("st_signup"), QStringLiteral("Записаться на занятие"),
         QStringLiteral("Здравствуйте! Хочу записаться на занятие")},
        {QStringLiteral("st_move"), QStringLiteral("Перенести занятие"),
         QStringLiteral("Не смогу прийти, можно перенести?")},
        {QStringLiteral("st_bring"), QStringLiteral("Что взять с собой"),
         QStringLiteral("Подскажите, что взять с собой?")},
        {QStringLiteral("st_thanks"), QStringLiteral("Спасибо"), QStringLiteral("Спасибо!")},
    };
    return set;
}

const QList<Entry> &teacher_set()
{
    // The body of "th_move" ends in an ellipsis, which goes into the field as written.
    static const QList<Entry> set{
        {QStringLiteral("th_docs"), QStringLiteral("Взять документы"),
         QStringLiteral("Возьмите, пожалуйста, документы")},
        {QStringLiteral("th_move"), QStringLiteral("Перенос занятия"), QStringLiteral("Перенос занятия на …")},
        {QStringLiteral("th_remind"), QStringLiteral("Напоминание"), QStringLiteral("Напоминаю о занятии")},
        {QStringLiteral("th_missed"), QStringLiteral("Пропуск занятия"), QStringLiteral("Вы пропустили занятие")},
    };
    return set;
}

const QList<Entry> &admin_set()
{
    static const QList<Entry> set{
        {QStringLiteral("ad_applied"), QStringLiteral("Заявка обработана"), QStringLiteral("Ваша заявка обработана")},
        {QStringLiteral("ad_schedule"), QStringLiteral("Проверить расписание"), QStringLiteral("Проверьте расписание")},
        {QStringLiteral("ad_contact"), QStringLiteral("Связаться с админом"),
         QStringLiteral("Свяжитесь с администратором")},
        {QStringLiteral("ad_thanks"), QStringLiteral("Спасибо за обращение"), QStringLiteral("Спасибо за обращение")},
    };
    return set;
}

} // namespace

QList<ChatTemplates::Entry> ChatTemplates::for_role(const QString &role, const QString &)
{
    if (role == QLatin1String("student"))
        return student_set();
    if (role == QLatin1String("teacher"))
        return teacher_set();
    // Both admin roles share one set; title_for_role makes the same grouping, so a role added here
    // needs its title there.
    if (role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return admin_set();
    return {};
}

QString ChatTemplates::title_for_role(const QString &role)
{
    if (role == QLatin1String("student"))
        return QStringLiteral("Быстрые ответы ученика");
    if (role == QLatin1String("teacher"))
        return QStringLiteral("Быстрые ответы учителя");
    if (role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return QStringLiteral("Быстрые ответы администратора");
    // An unknown role still gets a neutral title, although for_role gives it no entries.
    return QStringLiteral("Быстрые ответы");
}

QString ChatTemplates::body_for(const QString &role, const QString &action_id, const QString &teacher_kind)
{
    // Only the role's own set is searched: "th_docs" asked for a student gives an empty text.
    for (const Entry &entry : for_role(role, teacher_kind)) {
        if (entry.id == action_id)
            return entry.body;
    }
    return {};
}

QString ChatTemplates::inserted(const QString &field_text, const QString &body)
{
    const QString text = field_text.trimmed();
    // A field holding "Да, " and the body "Спасибо!" give "Да, Спасибо!": the trailing blank is
    // trimmed first, so just one stands between them.
    return text.isEmpty() ? body : text + QLatin1Char(' ') + body;
}
