/*
 * Covers what the chat's menus offer and what follows from a choice: the message and chat actions,
 * previews and quotes, copying, error texts, quick replies and the mapping from a chosen id to an
 * effect. The functions take JSON messages, roles and strings and return values, so the tests are
 * mostly tables of input and expected result. Several go through neighbouring rules too: deletion
 * for all is decided by ChatDeleteRules and handed to message_actions(), and quotes come from
 * ConversationRules. Ages are measured from the fixed NOW, which keeps the limits exact.
 */
#include "chat/chat_menu_rules.h"
#include "chat/chat_delete_rules.h"
#include "chat/conversation_rules.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

using namespace ChatMenuRules;

namespace {

const QString ME = QStringLiteral("u-me");
// 2027-03-01T10:00:00Z
const qint64 NOW = QDateTime(QDate(2027, 3, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();

// Writes the moment that many seconds before NOW as a UTC stamp; ago(900) is 2027-03-01T09:45:00Z.
QString ago(int seconds)
{
    return QDateTime::fromSecsSinceEpoch(NOW - seconds, Qt::UTC).toString("yyyy-MM-ddTHH:mm:ss") + "Z";
}

// Keeps the order of the actions, so comparing the ids also checks their place in the sheet.
QStringList ids(const QList<SheetAction> &actions)
{
    QStringList out;
    for (const SheetAction &action : actions)
        out << action.id;
    return out;
}

// Appends whole strings rather than single QChars, because an emoji takes two UTF-16 units.
QString repeat(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

class TestChatMenuRules : public QObject {
    Q_OBJECT
private slots:
    void message_actions_by_role_and_age_data();
    void message_actions_by_role_and_age();
    void chat_menu();
    void preview_and_quote_data();
    void preview_and_quote();
    void copy_data();
    void copy();
    void action_errors_data();
    void action_errors();
    void templates_by_role_data();
    void templates_by_role();
    void template_insertion_data();
    void template_insertion();
    void sheet_dispatch();
};

void TestChatMenuRules::message_actions_by_role_and_age_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("created");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("actions");
    // The two lists differ only in delete_all, which stands before delete_mine when it is allowed.
    const QStringList base{"reply", "select", "delete_mine", "copy", "cancel"};
    const QStringList all{"reply", "select", "delete_all", "delete_mine", "copy", "cancel"};
    // The table carries the scope as an int and the test casts it back.
    const int chat = int(Scope::Chat);
    const int history = int(Scope::History);
    // clang-format off
    QTest::newRow("student, peer's message") << "student" << false << ago(10) << false << chat << base;
    QTest::newRow("teacher, peer's message") << "teacher" << false << ago(10) << false << chat << base;
    QTest::newRow("student, own, just sent") << "student" << true << ago(0) << false << chat << all;
    QTest::newRow("student, own, 899 s") << "student" << true << ago(899) << false << chat << all;
    // The limit of 15 minutes is inclusive: 900 s still allows deletion for all, 901 s does not.
    QTest::newRow("student, own, 900 s") << "student" << true << ago(900) << false << chat << all;
    QTest::newRow("student, own, 901 s") << "student" << true << ago(901) << false << chat << base;
    // Teachers have the same limit as students; a day old is too late.
    QTest::newRow("teacher, own, a day") << "teacher" << true << ago(86400) << false << chat << base;
    // The limit applies only when the age can be worked out. An unreadable or missing time leaves
    // deletion for all on offer.
    QTest::newRow("own, time unreadable") << "student" << true << "вчера" << false << chat << all;
    QTest::newRow("own, no time") << "student" << true << "" << false << chat << all;
    // Admins and superadmins are bound neither by the age nor by who sent the message.
    QTest::newRow("admin, peer's old message") << "admin" << false << ago(86400) << false << chat << all;
    QTest::newRow("superadmin, peer's old message") << "superadmin" << false << ago(86400) << false << chat << all;
    // The history sheet has no "select", even for a message that could be selected in the chat.
    QTest::newRow("history, peer's message") << "student" << false << ago(10) << false << history
        << QStringList{"reply", "delete_mine", "copy", "cancel"};
    // A deleted message offers nothing but cancel, and being an admin or the sender does not
    // change that.
    QTest::newRow("history, deleted") << "admin" << true << ago(10) << true << history << QStringList{"cancel"};
    QTest::newRow("deleted") << "student" << true << ago(10) << true << chat << QStringList{"cancel"};
    // clang-format on
}

void TestChatMenuRules::message_actions_by_role_and_age()
{
    QFETCH(QString, role);
    QFETCH(bool, own);
    QFETCH(QString, created);
    QFETCH(bool, deleted);
    QFETCH(int, scope);
    QFETCH(QStringList, actions);
    QJsonObject message{{"id", "m1"}, {"senderId", own ? ME : "u-peer"}, {"createdAt", created}, {"text", "т"}};
    if (deleted)
        message.insert("deleted", true);
    // Whether deletion for all is allowed is worked out first and passed in, so a row fails if
    // either the rule or the menu built from it is wrong.
    const bool for_all = ChatDeleteRules::can_delete_for_all(message, ME, role, NOW);
    const QList<SheetAction> made = message_actions(message, Scope(scope), for_all);
    QCOMPARE(ids(made), actions);
    // The danger flag must match the id both ways: set on the delete actions and on no other.
    for (const SheetAction &action : made)
        QCOMPARE(action.danger, action.id.startsWith("delete"));
}

void TestChatMenuRules::chat_menu()
{
    const QList<SheetAction> actions = chat_actions();
    QCOMPARE(ids(actions), (QStringList{"search", "history", "select", "clear", "reload", "cancel"}));
    // Compares id, text and danger flag in one go; clearing the chat is marked as dangerous.
    QCOMPARE(actions.at(3), (SheetAction{"clear", "Очистить переписку", true}));
    QCOMPARE(actions.at(1).text, QStringLiteral("История сообщений"));
}

// The first row shows that line breaks turn into blanks but runs of blanks are not squeezed:
// space, newline, space between the words becomes three spaces, while the outer ones are trimmed.
void TestChatMenuRules::preview_and_quote_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("quote");
    const QString emoji = QStringLiteral("😀");
    // clang-format off
    QTest::newRow("short") << QJsonObject{{"text", " да \n нет "}} << "да   нет" << "да   нет";
    QTest::newRow("80 characters") << QJsonObject{{"text", repeat("a", 80)}} << repeat("a", 80) << repeat("a", 80);
    // Text over 80 characters is cut to 77 plus the ellipsis, so the shortened preview has 78
    // characters. The quote has its own limit and keeps all 81.
    QTest::newRow("81 characters") << QJsonObject{{"text", repeat("a", 81)}} << repeat("a", 77) + "…" << repeat("a", 81);
    QTest::newRow("200 characters") << QJsonObject{{"text", repeat("b", 200)}} << repeat("b", 77) + "…" << repeat("b", 200);
    // One past the quote's limit of 200: 199 characters are kept and the ellipsis makes it 200
    // again.
    QTest::newRow("201 characters") << QJsonObject{{"text", repeat("b", 201)}} << repeat("b", 77) + "…"
        << repeat("b", 199) + "…";
    // Emoji count one each and are never cut in half.
    QTest::newRow("201 emoji") << QJsonObject{{"text", repeat(emoji, 201)}} << repeat(emoji, 77) + "…"
        << repeat(emoji, 199) + "…";
    // A photo without text gets a label in the preview, but the quote's text stays empty.
    QTest::newRow("photo only") << QJsonObject{{"text", ""}, {"imageUrl", "/media/p.jpg"}} << "📷 Фото" << "";
    QTest::newRow("empty") << QJsonObject{} << "" << "";
    // clang-format on
}

void TestChatMenuRules::preview_and_quote()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, preview);
    QFETCH(QString, quote);
    QCOMPARE(message_preview(message), preview);
    QCOMPARE(ConversationRules::quote_snapshot(message).value("text").toString(), quote);
}

void TestChatMenuRules::copy_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("error");
    // clang-format off
    QTest::newRow("text") << QJsonObject{{"text", "  адрес: ул. Ленина 1 "}} << "адрес: ул. Ленина 1" << "Скопировано" << false;
    // When there is both text and a photo, the text is copied and the link is left out.
    QTest::newRow("text and photo") << QJsonObject{{"text", "подпись"}, {"imageUrl", "/m/p.jpg"}} << "подпись"
        << "Скопировано" << false;
    // A relative link is joined to the server's base address, so that what is pasted works outside
    // the app.
    QTest::newRow("photo, relative") << QJsonObject{{"text", ""}, {"imageUrl", "/m/p.jpg"}}
        << "http://127.0.0.1:8000/m/p.jpg" << "Ссылка на фото скопирована" << false;
    // A link that already has a scheme is copied unchanged.
    QTest::newRow("photo, absolute") << QJsonObject{{"imageUrl", "https://cdn.example/p.jpg"}}
        << "https://cdn.example/p.jpg" << "Ссылка на фото скопирована" << false;
    // Deletion is checked before the text: the text still present in the record must not reach the
    // clipboard.
    QTest::newRow("deleted") << QJsonObject{{"text", "было"}, {"deletedAt", "2027-03-01T10:00:00Z"}} << ""
        << "Сообщение удалено — копировать нечего." << true;
    QTest::newRow("empty") << QJsonObject{{"text", "  "}} << "" << "Нечего копировать: сообщение пустое." << true;
    // clang-format on
}

void TestChatMenuRules::copy()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, clipboard);
    QFETCH(QString, toast);
    QFETCH(bool, error);
    const Copy made = copy_of(message, "http://127.0.0.1:8000");
    QCOMPARE(made.clipboard, clipboard);
    QCOMPARE(made.toast, toast);
    QCOMPARE(made.error, error);
}

void TestChatMenuRules::action_errors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    const QString window = QStringLiteral("Прошло больше 15 минут — сообщение уже нельзя удалить.");
    const QString offline = QStringLiteral("Нет связи с сервером. Проверьте интернет и повторите.");
    // clang-format off
    QTest::newRow("conflict, deleted (ru)") << 409 << "CONFLICT" << "Сообщение уже удалено"
        << "Сообщение уже удалено — правка и удаление недоступны.";
    // The code is matched in either case here, and the English wording of the message is
    // recognised like the Russian one.
    QTest::newRow("conflict, deleted (en)") << 409 << "conflict" << "message deleted"
        << "Сообщение уже удалено — правка и удаление недоступны.";
    // A conflict that does not speak of deletion is taken as the time limit having run out.
    QTest::newRow("conflict otherwise") << 409 << "CONFLICT" << "too late" << window;
    QTest::newRow("window expired code") << 403 << "EDIT_WINDOW_EXPIRED" << "" << window;
    // The marker is also found in the message, in lowercase, when the code itself is unknown.
    QTest::newRow("window expired in message") << 400 << "BAD" << "edit_window_expired" << window;
    QTest::newRow("forbidden") << 403 << "FORBIDDEN" << "" << "Это не ваше сообщение: менять и удалять можно только свои.";
    QTest::newRow("not found") << 404 << "NOT_FOUND" << "" << "Сообщение уже удалено или не найдено.";
    QTest::newRow("rate limited") << 429 << "RATE_LIMITED" << "" << "Слишком часто. Подождите немного.";
    QTest::newRow("validation") << 422 << "VALIDATION_ERROR" << "" << "Проверьте текст: от 1 до 4000 символов.";
    QTest::newRow("unauthorized") << 401 << "UNAUTHORIZED" << "" << "Сессия истекла — войдите заново.";
    QTest::newRow("timeout") << 0 << "TIMEOUT" << "" << offline;
    QTest::newRow("network") << 0 << "NETWORK" << "" << offline;
    QTest::newRow("connection") << 0 << "CONNECTION_ERROR" << "" << offline;
    // A server error is reported like a lost connection, and its message "boom" is not shown to
    // the user.
    QTest::newRow("server error") << 500 << "SERVER_ERROR" << "boom" << offline;
    // With no known code the status decides: 405 and 501 mean the server does not offer the
    // action.
    QTest::newRow("405, no known code") << 405 << "" << "" << "Сервер пока не поддерживает это действие. Обновите сервер.";
    QTest::newRow("501, no known code") << 501 << "HTTP_501" << "" << "Сервер пока не поддерживает это действие. Обновите сервер.";
    // Only when neither code nor status is recognised does the server's own message appear,
    // trimmed.
    QTest::newRow("server's message") << 400 << "WHATEVER" << " Так нельзя " << "Так нельзя";
    QTest::newRow("nothing known") << 400 << "" << "" << "Не удалось выполнить действие. Попробуйте ещё раз.";
    // clang-format on
}

void TestChatMenuRules::action_errors()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    // Filled field by field, so a row can pair any status with any code, such as 0 for a request
    // that got no answer.
    ApiOutcome outcome;
    outcome.ok = false;
    outcome.status = status;
    outcome.error.code = code;
    outcome.error.message = message;
    // A failed menu action shows the delete rules' text.
    QCOMPARE(ChatDeleteRules::action_error_text(outcome), text);
}

void TestChatMenuRules::templates_by_role_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("title");
    const QStringList student{"st_signup", "st_move", "st_bring", "st_thanks"};
    const QStringList teacher{"th_docs", "th_move", "th_remind", "th_missed"};
    const QStringList admin{"ad_applied", "ad_schedule", "ad_contact", "ad_thanks"};
    QTest::newRow("student") << "student"
                             << "" << student << "Быстрые ответы ученика";
    QTest::newRow("theory teacher") << "teacher"
                                    << "theory" << teacher << "Быстрые ответы учителя";
    // Both kinds of teacher get the same replies and the same title.
    QTest::newRow("instructor") << "teacher"
                                << "instructor" << teacher << "Быстрые ответы учителя";
    QTest::newRow("admin") << "admin"
                           << "" << admin << "Быстрые ответы администратора";
    QTest::newRow("superadmin") << "superadmin"
                                << "" << admin << "Быстрые ответы администратора";
    // An empty role and an unknown one get no replies, and the title drops its role part.
    QTest::newRow("guest") << ""
                           << "" << QStringList() << "Быстрые ответы";
    QTest::newRow("unknown role") << "parent"
                                  << "" << QStringList() << "Быстрые ответы";
}

void TestChatMenuRules::templates_by_role()
{
    QFETCH(QString, role);
    QFETCH(QString, kind);
    QFETCH(QStringList, ids);
    QFETCH(QString, title);
    QStringList made;
    for (const ChatTemplates::Entry &entry : ChatTemplates::for_role(role, kind)) {
        made << entry.id;
        // Looks the entry up again by its id: the body listed and the body found must be the same,
        // or a tap would insert another text.
        QCOMPARE(ChatTemplates::body_for(role, entry.id, kind), entry.body);
        QVERIFY(!entry.text.isEmpty() && !entry.body.isEmpty());
    }
    QCOMPARE(made, ids);
    QCOMPARE(ChatTemplates::title_for_role(role), title);
    // "cancel" is no template, so its body is empty.
    QCOMPARE(ChatTemplates::body_for(role, "cancel", kind), QString());
}

void TestChatMenuRules::template_insertion_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty field") << ""
                                 << "Спасибо!";
    QTest::newRow("blanks only") << "   "
                                 << "Спасибо!";
    // The field is trimmed before the reply is added with one space between, so existing blanks do
    // not pile up.
    QTest::newRow("text with blanks") << "  Добрый день  "
                                      << "Добрый день Спасибо!";
}

void TestChatMenuRules::template_insertion()
{
    QFETCH(QString, field);
    QFETCH(QString, result);
    // The body is looked up without a kind, which is enough for a student.
    QCOMPARE(ChatTemplates::inserted(field, ChatTemplates::body_for("student", "st_thanks")), result);
    QCOMPARE(ChatTemplates::body_for("teacher", "th_move"), QStringLiteral("Перенос занятия на …"));
}

void TestChatMenuRules::sheet_dispatch()
{
    QCOMPARE(effect_of("templates", "st_thanks"), Effect::InsertTemplate);
    // In the templates sheet the sheet's name alone decides: even "cancel" maps to InsertTemplate,
    // and its lookup gives the empty body checked in templates_by_role().
    QCOMPARE(effect_of("templates", "cancel"), Effect::InsertTemplate);
    QCOMPARE(effect_of("menu", "reply"), Effect::Reply);
    QCOMPARE(effect_of("menu", "copy"), Effect::Copy);
    QCOMPARE(effect_of("chat_menu", "clear"), Effect::Clear);
    QCOMPARE(effect_of("menu", "cancel"), Effect::Close);
    // A template id means nothing in the message menu. An id the sheet does not know just closes
    // it, the same as cancel.
    QCOMPARE(effect_of("menu", "st_thanks"), Effect::Close);
}

QTEST_GUILESS_MAIN(TestChatMenuRules)
#include "tst_chat_menu_rules.moc"
