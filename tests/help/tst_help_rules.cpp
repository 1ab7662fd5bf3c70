/*
 * Checks the text, parsing and validation rules of the help section and the application form with
 * no window involved. Nearly each check is a pair: a _data method adds rows, and QTest runs the
 * method of the same name once for each of them. A row's JSON is plain text that goes through
 * parse() before a rule sees it, while the validation rows are copied into an Entries. Texts meant
 * for the user are compared whole, so rewording one in the rules means changing its rows here too.
 */
#include "help/application_form_rules.h"
#include "help/help_tab_rules.h"
#include "services/api_outcome.h"

#include <QJsonDocument>
#include <QTest>

using ApplicationFormRules::Entries;
using ApplicationFormRules::Field;

namespace {

// Objects and arrays both get through, so a row can hand a rule a reply of the wrong shape. Text
// that does not parse gives a null document and comes out as an empty array, with no error: a slip
// in a row's JSON shows up as a record without keys.
QJsonValue parse(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// The smallest set of entries the form accepts. E-mail, comment and category keep their defaults,
// so a test sets just the ones it is about.
Entries valid_entries()
{
    Entries entries;
    entries.school_id = QStringLiteral("s1");
    entries.name = QStringLiteral("Иванов Иван");
    entries.phone = QStringLiteral("+7 900 000-00-00");
    entries.consent = true;
    return entries;
}

} // namespace

// QTest finds the tests among the private slots by name. A test that uses QFETCH has no row to
// read unless its _data slot has the same name, so rename the two together.
class TestHelpRules : public QObject {
    Q_OBJECT

private slots:
    void dial_number_data();
    void dial_number();
    void taps_data();
    void taps();
    void load_error_texts_data();
    void load_error_texts();
    void error_texts_of_replies_data();
    void error_texts_of_replies();
    void school_records_data();
    void school_records();
    void schools_of_a_reply_data();
    void schools_of_a_reply();

    void validation_data();
    void validation();
    void email_pattern_data();
    void email_pattern();
    void body_keeps_the_phone_and_drops_empty_keys();
    void server_error_texts_data();
    void server_error_texts();
    void accepted_reply_data();
    void accepted_reply();
};

// Every digit is kept and all other characters go, except one plus that stands before the first
// digit. The digits of an extension therefore join the number: "+7 (900) 123-45-67 доб. 2" ends in
// 672.
void TestHelpRules::dial_number_data()
{
    // clang-format off
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("dialled");
    QTest::newRow("brackets, dashes, extension") << "+7 (900) 123-45-67 доб. 2" << "+790012345672";
    QTest::newRow("plus after a word") << "тел. +7 900 1234567" << "+79001234567";
    // By the time the plus comes, the 8 is already taken, so the plus is dropped like a blank.
    QTest::newRow("plus after the first digit") << "8+800 555" << "8800555";
    QTest::newRow("several pluses first") << "++7 1" << "+71";
    QTest::newRow("blanks around") << "   8 800 555 01 02\t" << "88005550102";
    QTest::newRow("only a dash") << "-" << "";
    // A plus needs no digit after it to stay, so a result that is not empty may still hold no
    // digit.
    QTest::newRow("only a plus") << "+" << "+";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestHelpRules::dial_number()
{
    QFETCH(QString, phone);
    QFETCH(QString, dialled);
    QCOMPARE(HelpTabRules::dial_number(phone), dialled);
}

// A tap needs the same key at press and release, a short way between the two points and a short
// time. Both 18 px and 700 ms still pass, while 30 px or 800 ms do not.
void TestHelpRules::taps_data()
{
    // clang-format off
    QTest::addColumn<QString>("pressed_key");
    QTest::addColumn<QString>("released_key");
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<qint64>("after_ms");
    QTest::addColumn<bool>("tap");
    const QString key = QStringLiteral("school:1");
    QTest::newRow("still, 500 ms") << key << key << QPointF(0, 0) << qint64(500) << true;
    QTest::newRow("18 px, 700 ms") << key << key << QPointF(18, 0) << qint64(700) << true;
    // The limit is not taken for each axis alone. 13 px each way is under 18, but the straight
    // line is the root of 169 + 169, about 18.4.
    QTest::newRow("diagonal past 18 px") << key << key << QPointF(13, 13) << qint64(100) << false;
    QTest::newRow("drag 30 px") << key << key << QPointF(0, 30) << qint64(200) << false;
    QTest::newRow("800 ms") << key << key << QPointF(0, 0) << qint64(800) << false;
    QTest::newRow("another card") << key << "school:2" << QPointF(0, 0) << qint64(100) << false;
    // The prefix keeps the key from being empty, so a school that came without an id can still be
    // opened by a tap.
    QTest::newRow("school with an empty id") << "school:" << "school:" << QPointF(2, 2) << qint64(10) << true;
    // clang-format on
}

void TestHelpRules::taps()
{
    QFETCH(QString, pressed_key);
    QFETCH(QString, released_key);
    QFETCH(QPointF, moved);
    QFETCH(qint64, after_ms);
    QFETCH(bool, tap);
    HelpTabRules::TapTracker tracker;
    // A start away from the origin, and a time of 5000 rather than 0, make the tracker work with
    // differences. Measuring the release point or time by itself would fail even the row that
    // stays still.
    const QPointF start(100, 200);
    tracker.press(pressed_key, start, 5000);
    QCOMPARE(tracker.release(released_key, start + moved, 5000 + after_ms), tap);
    // Every release forgets the press: a second release is never a tap.
    QVERIFY(!tracker.release(pressed_key, start, 5000 + after_ms));
}

// Connection codes and the rate limit have texts of their own, whatever the server says. For other
// codes the server's message is shown trimmed, and a message that is blank after trimming gives
// way to the general text.
void TestHelpRules::load_error_texts_data()
{
    // clang-format off
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    const QString offline = QStringLiteral("Нет соединения с сервером. Проверьте интернет и повторите.");
    // The code is also the row's name, so a failure tells which of the four has lost the offline
    // text.
    for (const char *code : {"TIMEOUT", "NETWORK_ERROR", "NETWORK", "CONNECTION_ERROR"})
        QTest::newRow(code) << code << "Сеть недоступна" << offline;
    QTest::newRow("rate limited") << "RATE_LIMITED" << "x"
                                  << "Слишком много запросов. Подождите немного и повторите.";
    QTest::newRow("server message trimmed") << "SERVER_ERROR" << "  Сервер недоступен \n" << "Сервер недоступен";
    QTest::newRow("blank message") << "FORBIDDEN" << "   " << "Не удалось загрузить данные. Попробуйте ещё раз.";
    // clang-format on
}

// Follows a reply all the way from HTTP status and body to the words on screen. The list and the
// form differ only where no message was stated: each then falls back on its own general text.
void TestHelpRules::error_texts_of_replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("load_text");
    QTest::addColumn<QString>("form_text");
    const QString load = QStringLiteral("Не удалось загрузить данные. Попробуйте ещё раз.");
    const QString form = QStringLiteral("Не удалось отправить заявку. Попробуйте ещё раз.");
    QTest::newRow("409 without a body") << 409 << QByteArray() << load << form;
    // Unlike the 409 above, a bare 503 already has a message when it reaches the two rules, so
    // both show the same one.
    QTest::newRow("503 without a body") << 503 << QByteArray() << "Сервер недоступен"
                                        << "Сервер недоступен";
    // A code without a message counts as nothing stated, so the row expects the same two texts as
    // a reply with no body.
    QTest::newRow("403 code alone") << 403 << QByteArray(R"({"error":{"code":"FORBIDDEN"}})") << load << form;
    QTest::newRow("the server's words") << 409
                                        << QByteArray(R"({"error":{"code":"DUPLICATE","message":"Заявка уже есть"}})")
                                        << "Заявка уже есть"
                                        << "Заявка уже есть";
    // A 200 status is not enough: a body that is not JSON is still turned into an error with a
    // message.
    QTest::newRow("sign-in page") << 200 << QByteArray("<html>") << "Некорректный ответ сервера"
                                  << "Некорректный ответ сервера";
}

void TestHelpRules::error_texts_of_replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const ApiError error = outcome_from_reply(status, body).error;
    // QTEST compares with the column named in its last argument, which lets one row hold the
    // expected text of both rules.
    QTEST(HelpTabRules::error_text(error.code, error.stated_message()), "load_text");
    QTEST(ApplicationFormRules::server_error_text(error.code, error.stated_message(), {}), "form_text");
}

void TestHelpRules::load_error_texts()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(HelpTabRules::error_text(code, message), text);
}

// Texts lose the blanks at both ends, and a number is accepted where a text is due. A name that is
// missing or null becomes a fixed title, while the other missing fields stay empty.
void TestHelpRules::school_records_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("fields"); // id, name, address, phone, email, description
    QTest::newRow("full, trimmed") << R"({"id":"s1","name":"Старт","address":" ул. Мира, 1 ","phone":" 8 800 ",
        "email":"a@b.ru ","description":"\n Текст\t"})"
                                   << QStringList{"s1", "Старт", "ул. Мира, 1", "8 800", "a@b.ru", "Текст"};
    QTest::newRow("no name") << R"({"id":7})" << QStringList{"7", "Revudured", "", "", "", ""};
    // The phone is beyond 32 bits and longer than the six digits a double is printed with by
    // default, so the rule must write it out in full: 88005550102, not 8.80055e+10.
    QTest::newRow("null name, numeric phone")
        << R"({"id":"x","name":null,"phone":88005550102})" << QStringList{"x", "Revudured", "", "88005550102", "", ""};
}

void TestHelpRules::school_records()
{
    QFETCH(QString, json);
    QFETCH(QStringList, fields);
    const HelpTabRules::School school = HelpTabRules::read_school(parse(json.toUtf8().constData()).toObject());
    // The outer parentheses keep the commas inside the braces from being read as further arguments
    // of the macro.
    QCOMPARE((QStringList{school.id, school.name, school.address, school.phone, school.email, school.description}),
             fields);
}

// Only the array under "schools" counts. A reply of another shape gives an empty list, not an
// error.
void TestHelpRules::schools_of_a_reply_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("count");
    QTest::newRow("two schools") << R"({"schools":[{"id":"a"},{"id":"b"}]})" << 2;
    // Entries that are not objects are skipped one by one, so the good record between them
    // survives: four entries, one school.
    QTest::newRow("entries that are no records") << R"({"schools":[1,"x",{"id":"a"},null]})" << 1;
    QTest::newRow("schools not an array") << R"({"schools":{"id":"a"}})" << 0;
    QTest::newRow("no schools") << R"({"items":[{"id":"a"}]})" << 0;
    QTest::newRow("an array") << R"([{"id":"a"}])" << 0;
}

void TestHelpRules::schools_of_a_reply()
{
    QFETCH(QString, json);
    QFETCH(int, count);
    QCOMPARE(HelpTabRules::schools_of(parse(json.toUtf8().constData())).size(), count);
}

// The fields are checked in the order school, name, phone, e-mail, consent, and the verdict names
// just the first that fails. The rows with several wrong entries pin that order down, so moving a
// check in validate() shows up here.
void TestHelpRules::validation_data()
{
    // clang-format off
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("consent");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    const QString phone = QStringLiteral("+7 900 000-00-00");
    QTest::newRow("valid") << "s1" << "Иванов Иван" << phone << "" << true << int(Field::None) << "";
    QTest::newRow("everything wrong: the school first")
        << "" << "И" << "1" << "x" << false << int(Field::School) << "Выберите автошколу.";
    QTest::newRow("then the name") << "s1" << "Ив" << "1" << "x" << false << int(Field::Name) << "Укажите ФИО.";
    // Six characters as typed, two after trimming: the length is taken from the trimmed name.
    QTest::newRow("short after trimming") << "s1" << "  Ив  " << phone << "" << true << int(Field::Name)
                                          << "Укажите ФИО.";
    // Long enough but a single word, so the message differs from the one for a name that is too
    // short. The guest name below fails the same way.
    QTest::newRow("one word") << "s1" << "Иванов" << phone << "" << true << int(Field::Name)
                              << "Укажите фамилию и имя.";
    QTest::newRow("guest profile name") << "s1" << "Гость" << phone << "" << true << int(Field::Name)
                                        << "Укажите фамилию и имя.";
    // A run of spaces counts as one break between words. The name still has two words, not two
    // words and some empty ones.
    QTest::newRow("several spaces between words") << "s1" << "Иванов    Иван" << phone << "" << true
                                                  << int(Field::None) << "";
    const QString bad_phone = QStringLiteral("Введите корректный телефон: от 10 до 15 цифр.");
    // The digits are 7, 900, 00, 00 and 0, nine in all, though the text has 21 characters. Only
    // digits count toward the range of 10 to 15, and both ends of it pass.
    QTest::newRow("nine digits") << "s1" << "Иванов Иван" << "+7 (900) 00-00-0 доб." << "" << true
                                 << int(Field::Phone) << bad_phone;
    QTest::newRow("ten digits") << "s1" << "Иванов Иван" << "9000000000" << "" << true << int(Field::None) << "";
    QTest::newRow("fifteen digits") << "s1" << "Иванов Иван" << "123456789012345" << "" << true << int(Field::None)
                                    << "";
    QTest::newRow("sixteen digits") << "s1" << "Иванов Иван" << "1234567890123456" << "" << true
                                    << int(Field::Phone) << bad_phone;
    // Consent is missing too, but the e-mail comes before it. An empty e-mail is accepted, as the
    // valid row shows; one that is filled in has to fit the pattern.
    QTest::newRow("then the e-mail") << "s1" << "Иванов Иван" << phone << "a@b.c" << false << int(Field::Email)
                                     << "Введите корректный e-mail.";
    QTest::newRow("then the consent") << "s1" << "Иванов Иван" << phone << " a@b.ru " << false
                                      << int(Field::Consent)
                                      << "Необходимо согласие на обработку персональных данных.";
    // clang-format on
}

void TestHelpRules::validation()
{
    QFETCH(QString, school);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, email);
    QFETCH(bool, consent);
    QFETCH(int, field);
    QFETCH(QString, message);
    Entries entries;
    entries.school_id = school;
    entries.name = name;
    entries.phone = phone;
    entries.email = email;
    entries.consent = consent;
    const ApplicationFormRules::Verdict verdict = ApplicationFormRules::validate(entries);
    // The enum is compared as an int, the type of its column, so a failure prints both numbers.
    QCOMPARE(int(verdict.field), field);
    QCOMPARE(verdict.message, message);
}

// What passes has one at sign with text before it, no blank inside, and a domain with a dot that
// has something before it and at least two characters after it. Blanks around the address do not
// count.
void TestHelpRules::email_pattern_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "ivan@example.ru" << true;
    QTest::newRow("blanks around") << "  ivan@example.ru " << true;
    // After the first dot comes "c.ru", after the second "ru". A name of one letter in the middle
    // does no harm as long as a dot with enough behind it follows.
    QTest::newRow("a later dot is enough") << "a@b.c.ru" << true;
    QTest::newRow("one character after the dot") << "a@b.c" << false;
    QTest::newRow("dot right after the at") << "a@.ru" << false;
    QTest::newRow("a space inside") << "iv an@example.ru" << false;
    QTest::newRow("a second at") << "a@b@c.ru" << false;
    QTest::newRow("no at") << "example.ru" << false;
}

void TestHelpRules::email_pattern()
{
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(ApplicationFormRules::email_valid(email), valid);
}

// The phone is sent as it was typed, only trimmed: brackets, dashes and blanks inside it stay,
// unlike in the number that is dialled.
void TestHelpRules::body_keeps_the_phone_and_drops_empty_keys()
{
    Entries entries = valid_entries();
    entries.name = QStringLiteral("  Иванов Иван ");
    entries.phone = QStringLiteral(" +7 900 000-00-00 ");
    entries.email = QStringLiteral("   ");
    entries.comment = QStringLiteral("\n");
    entries.category = QStringLiteral("BC");
    // Objects are equal only if they have the same keys, so sending "email":"" or "comment":""
    // would fail here. A blank entry must leave its key out.
    QCOMPARE(ApplicationFormRules::request_body(entries),
             parse(R"({"schoolId":"s1","studentName":"Иванов Иван","phone":"+7 900 000-00-00",
                       "category":"BC","consent":true})")
                 .toObject());
    // The same entries with the two optional texts filled in: their keys come back, with trimmed
    // values.
    entries.email = QStringLiteral(" a@b.ru ");
    entries.comment = QStringLiteral(" вечером ");
    const QJsonObject body = ApplicationFormRules::request_body(entries);
    QCOMPARE(body.value("email").toString(), QStringLiteral("a@b.ru"));
    QCOMPARE(body.value("comment").toString(), QStringLiteral("вечером"));
}

// For validation, rate limit, missing school and connection codes the text is fixed and the
// server's message is ignored. Only other codes let the message through, trimmed, with the general
// text in place of a blank one.
void TestHelpRules::server_error_texts_data()
{
    // clang-format off
    using Details = QList<std::pair<QString, QString>>;
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Details>("details");
    QTest::addColumn<QString>("text");
    QTest::newRow("validation") << "VALIDATION_ERROR" << "Неверно" << Details{}
                                << "Проверьте заполнение полей и попробуйте ещё раз.";
    // Each detail becomes "name: text" and they are joined by a comma in the order given. With no
    // details the sentence has no list and no brackets.
    QTest::newRow("validation with details")
        << "VALIDATION_ERROR" << "Неверно" << Details{{"phone", "неверный формат"}, {"email", "занят"}}
        << "Проверьте поля (phone: неверный формат, email: занят).";
    QTest::newRow("rate limited") << "RATE_LIMITED" << "x" << Details{} << "Слишком много заявок. Попробуйте позже.";
    QTest::newRow("not found") << "NOT_FOUND" << "Не найдено" << Details{}
                               << "Revudured не найдена. Обновите список и выберите другую.";
    for (const char *code : {"TIMEOUT", "NETWORK_ERROR", "NETWORK", "CONNECTION_ERROR"}) {
        QTest::newRow(code) << code << "x" << Details{}
                            << "Нет соединения с сервером. Проверьте интернет и повторите.";
    }
    QTest::newRow("other, trimmed") << "CONFLICT" << " Заявка уже есть " << Details{} << "Заявка уже есть";
    QTest::newRow("other, blank") << "UNKNOWN" << " " << Details{}
                                  << "Не удалось отправить заявку. Попробуйте ещё раз.";
    // clang-format on
}

void TestHelpRules::server_error_texts()
{
    using Details = QList<std::pair<QString, QString>>;
    QFETCH(QString, code);
    QFETCH(QString, message);
    // The alias is needed here: the comma in the pair's template arguments would split the macro's
    // argument in two.
    QFETCH(Details, details);
    QFETCH(QString, text);
    QCOMPARE(ApplicationFormRules::server_error_text(code, message, details), text);
}

// The id becomes text whether it came as a string or a number, and stays empty if there is none.
// The status is compared by its title, so these rows cover read_reply() and status_title()
// together.
void TestHelpRules::accepted_reply_data()
{
    // clang-format off
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("status");
    QTest::newRow("new by default") << R"({"id":"1001"})" << "1001" << "новая";
    QTest::newRow("numeric id, processing") << R"({"id":42,"status":"processing"})" << "42" << "в обработке";
    QTest::newRow("accepted") << R"({"id":"a","status":"accepted"})" << "a" << "принята";
    QTest::newRow("rejected") << R"({"status":"rejected"})" << "" << "отклонена";
    // A status the table of titles does not know is shown unchanged, so a new one on the server
    // still gives the user something to read.
    QTest::newRow("unknown status as it came") << R"({"status":"archived"})" << "" << "archived";
    // An array is treated like an object without keys: empty id and the default status.
    QTest::newRow("not an object") << R"([1])" << "" << "новая";
    // clang-format on
}

void TestHelpRules::accepted_reply()
{
    QFETCH(QString, json);
    QFETCH(QString, id);
    QFETCH(QString, status);
    const ApplicationFormRules::Accepted accepted = ApplicationFormRules::read_reply(parse(json.toUtf8().constData()));
    QCOMPARE(accepted.id, id);
    QCOMPARE(ApplicationFormRules::status_title(accepted.status), status);
}

// Runs under QCoreApplication, so a rule that came to need a widget could not be tested here. The
// moc file has to be included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHelpRules)
#include "tst_help_rules.moc"
