/*
 * Table tests for the rules that decide whether a chat message may be deleted and that choose the
 * text shown afterwards. Each _data slot fills the rows, and the slot of the same name without the
 * suffix runs once per row. The rules take the message, the user, the role and the current time as
 * arguments, so no server, clock or window is involved. The rows sit on the edges: the last second
 * of the time limit, unreadable timestamps, empty error codes and zero counts.
 */
#include "chat/chat_delete_rules.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

// Lets an ApiOutcome be stored as a test column, which passes through Qt's meta-type system.
Q_DECLARE_METATYPE(ApiOutcome)

namespace {

const QString ME = QStringLiteral("u-me");
// 2027-03-05T11:07:00Z
const qint64 CREATED = QDateTime(QDate(2027, 3, 5), QTime(11, 7), QTimeZone::utc()).toSecsSinceEpoch();

// Carries just an id, a sender and a time, so the verdicts below rest on the sender and the time.
QJsonObject message(const QString &sender, const QString &created_at)
{
    return QJsonObject{{"id", "m1"}, {"senderId", sender}, {"createdAt", created_at}};
}

// Builds an unsuccessful answer by hand. Status 0 is used below for a request that got no answer
// from a server at all.
ApiOutcome failure(int status, const QString &code, const QString &message = {})
{
    ApiOutcome outcome;
    outcome.status = status;
    outcome.error.code = code;
    outcome.error.message = message;
    return outcome;
}

} // namespace

class TestChatDeleteRules : public QObject {
    Q_OBJECT
private slots:
    void delete_for_all_data();
    void delete_for_all();
    void action_error_data();
    void action_error();
    void bulk_toast_data();
    void bulk_toast();
    void clear_toast_data();
    void clear_toast();
};

void TestChatDeleteRules::delete_for_all_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("created_at");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("offered");

    const QString at = QStringLiteral("2027-03-05T11:07:00Z");
    // The limit is 15 minutes, or 900 seconds, and includes its last second: 899 and 900 are
    // offered, 901 is not.
    QTest::newRow("own 899 s") << ME << "teacher" << at << qint64(899) << true;
    QTest::newRow("own 900 s") << ME << "teacher" << at << qint64(900) << true;
    QTest::newRow("own 901 s") << ME << "teacher" << at << qint64(901) << false;
    QTest::newRow("peer's, fresh") << "u-peer"
                                   << "teacher" << at << qint64(10) << false;
    // An admin is bound neither by authorship nor by age, while a teacher is refused a peer's
    // message that is ten seconds old.
    QTest::newRow("admin, peer's, a year old") << "u-peer"
                                               << "admin" << at << qint64(365 * 86400) << true;
    QTest::newRow("superadmin") << "u-peer"
                                << "superadmin" << at << qint64(86400) << true;
    // The fraction is cut off, not rounded: rounding up to 11:07:01 would make the age 900 and the
    // row would be offered. The lower-case z must be accepted too, since an unreadable time counts
    // as within the limit.
    QTest::newRow("fractions and lower z") << ME << "student"
                                           << "2027-03-05T11:07:00.987z" << qint64(901) << false;
    // The offset after the seconds is dropped: read as 11:07 UTC, not 08:07.
    QTest::newRow("zone offset ignored") << ME << "student"
                                         << "2027-03-05T11:07:00+03:00" << qint64(899) << true;
    // A time that cannot be read counts as within the limit: 100000 seconds is far beyond 900, yet
    // deletion is still offered. The two rows below do the same for a short and an empty string.
    QTest::newRow("no T: within") << ME << "student"
                                  << "2027-03-05 11:07:00" << qint64(100000) << true;
    QTest::newRow("too short: within") << ME << "student"
                                       << "2027-03-05T11:07" << qint64(100000) << true;
    QTest::newRow("empty: within") << ME << "student"
                                   << "" << qint64(100000) << true;
}

void TestChatDeleteRules::delete_for_all()
{
    QFETCH(QString, sender);
    QFETCH(QString, role);
    QFETCH(QString, created_at);
    QFETCH(qint64, age);
    QFETCH(bool, offered);
    // The current time is passed in as CREATED plus the row's age. In the admin rows this check
    // expects true and the next one false, because clearing ignores the role and asks for the
    // user's own message.
    QCOMPARE(ChatDeleteRules::can_delete_for_all(message(sender, created_at), ME, role, CREATED + age), offered);
    // Clearing takes from the server only what the user could delete as an author.
    QCOMPARE(ChatDeleteRules::may_clear_on_server(message(sender, created_at), ME, CREATED + age),
             offered && sender == ME);
}

void TestChatDeleteRules::action_error_data()
{
    QTest::addColumn<ApiOutcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::newRow("edit window") << failure(403, "EDIT_WINDOW_EXPIRED") << ChatDeleteRules::edit_window_text();
    // The code is also looked for in the message text, and in lower case, for a server that sends
    // a general code with the reason in words.
    QTest::newRow("window named in the message")
        << failure(400, "BAD_REQUEST", "edit_window_expired") << ChatDeleteRules::edit_window_text();
    // Two things are checked: the code matches in either case, and the message decides between the
    // texts. Without "already deleted" the same 409 is read as an expired time limit, as in the
    // next row.
    QTest::newRow("conflict, deleted") << failure(409, "conflict", "already deleted")
                                       << "Сообщение уже удалено — правка и удаление недоступны.";
    QTest::newRow("conflict") << failure(409, "CONFLICT") << ChatDeleteRules::edit_window_text();
    QTest::newRow("forbidden") << failure(403, "FORBIDDEN")
                               << "Это не ваше сообщение: менять и удалять можно только свои.";
    QTest::newRow("offline") << failure(0, "NETWORK_ERROR") << "Нет связи с сервером. Проверьте интернет и повторите.";
    // Recognised by the status alone, as the code is empty.
    QTest::newRow("405") << failure(405, "") << "Сервер пока не поддерживает это действие. Обновите сервер.";
    // With no known code or status the server's own message is shown, trimmed of spaces; if that
    // is empty as well, the general text of the next row is used.
    QTest::newRow("server's words") << failure(400, "X", " Нельзя ") << "Нельзя";
    QTest::newRow("nothing") << failure(400, "") << "Не удалось выполнить действие. Попробуйте ещё раз.";
}

void TestChatDeleteRules::action_error()
{
    QFETCH(ApiOutcome, outcome);
    QFETCH(QString, text);
    QCOMPARE(ChatDeleteRules::action_error_text(outcome), text);
}

void TestChatDeleteRules::bulk_toast_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::newRow("none deleted") << 0 << 1 << "Не удалось удалить: чужие сообщения и старше 15 минут удалять нельзя."
                                  << true;
    QTest::newRow("some skipped") << 2 << 1 << "Удалено: 2, пропущено: 1" << false;
    QTest::newRow("all") << 2 << 0 << "Удалено сообщений: 2" << false;
    // With nothing skipped the refusal text does not apply, yet the toast is still an error,
    // because that function looks at the deleted count alone.
    QTest::newRow("both empty") << 0 << 0 << "Удалено сообщений: 0" << true;
}

void TestChatDeleteRules::bulk_toast()
{
    QFETCH(int, deleted);
    QFETCH(int, skipped);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QCOMPARE(ChatDeleteRules::bulk_delete_toast(deleted, skipped), text);
    QCOMPARE(ChatDeleteRules::bulk_delete_toast_is_error(deleted), error);
}

void TestChatDeleteRules::clear_toast_data()
{
    QTest::addColumn<int>("collected");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << 0 << 0 << true << "Переписка уже пуста";
    QTest::newRow("all deleted") << 4 << 4 << true << "Переписка очищена";
    QTest::newRow("none deleted") << 4 << 0 << true
                                  << "Переписка скрыта у вас: сервер не разрешил удалить старые сообщения.";
    // The number left over is collected minus deleted, here 4 - 2 = 2.
    QTest::newRow("some") << 4 << 2 << true
                          << "Переписка очищена у вас: 2 удалено на сервере, 2 осталось у собеседника.";
    // An incomplete collection outranks the counts: 2000 of 2000 were deleted, but earlier
    // messages were not read, so the text must not say that the chat is cleared.
    QTest::newRow("stopped early, all deleted")
        << 2000 << 2000 << false
        << "Очистка не завершена: скрыто у вас 2000, удалено на сервере 2000; более ранние сообщения остались в чате.";
}

void TestChatDeleteRules::clear_toast()
{
    QFETCH(int, collected);
    QFETCH(int, deleted);
    QFETCH(bool, complete);
    QFETCH(QString, text);
    // The braces fill the fields by position: collected, deleted, complete.
    QCOMPARE(ChatDeleteRules::clear_toast({collected, deleted, complete}), text);
}

QTEST_GUILESS_MAIN(TestChatDeleteRules)
#include "tst_chat_delete_rules.moc"
