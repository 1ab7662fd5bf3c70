/*
 * Drives the application form as a user would, through its widgets, and checks what reaches the
 * loopback server and what the form then shows. A test may first set the user, the guest flag, the
 * school list or the server's reply; open_form() then builds the form, fill_valid() makes the
 * required entries good and submit_and_wait() sends them. Results are read from posts(),
 * error_line(), on_success_page() and the form's signals. Widgets are found by object name, so
 * renaming one in the form breaks the tests that look for it. init() and cleanup() give each test
 * a new server, window and user.
 */
#include "help/application_form.h"
#include "help_fixture.h"
#include "picture_rows.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "ui/busy_overlay.h"
#include "ui/kit_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QJsonDocument>
#include <QScrollBar>
#include <QSignalSpy>

class TestApplicationForm : public QObject, public HelpFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void prefill_and_the_bound_school();
    void body_as_the_server_records_it();
    void body_without_e_mail_and_comment();
    void validation_marks_one_control_data();
    void validation_marks_one_control();
    void server_refusals_data();
    void server_refusals();
    void too_many_requests_through_the_retries();
    void one_post_on_a_double_press_data();
    void one_post_on_a_double_press();
    void replies_of_other_shapes_data();
    void replies_of_other_shapes();
    void drop_down_lists_the_schools();
    void drop_down_load_failure();
    void drop_down_without_schools();
    void guest_notices();
    void again_keeps_the_school();
    void fits_a_phone_data();
    void fits_a_phone();
    void back_keys_close_data();
    void back_keys_close();
    void error_comes_into_view();
    void keys_stay_in_the_form_while_sending();
    void tab_goes_round_the_form();
    void render_data();
    void render();

private:
    // The default school has an id, so the form is bound to it and shows no drop-down. Its name
    // differs from that of s1 in the sample list, which tells the passed name from a loaded one.
    ApplicationForm *open_form(const QJsonObject &school = QJsonObject{{"id", "s1"}, {"name", "Старт"}});
    void fill_valid();
    void submit_and_wait();
    // Selected by path alone; the method is not looked at.
    QList<RecordedRequest> posts() const { return server_->requests_to(QStringLiteral("/applications")); }
    QString error_line() const
    {
        // An existing but hidden line gives an empty string, the same as no error at all.
        const QLabel *line = find<QLabel>("FormErrorLine");
        return line && line->isVisible() ? line->text() : QString();
    }
    // Asks findChild() directly because absence is a normal answer here, and find() would print a
    // warning for it.
    bool on_success_page() const { return host_->findChild<QWidget *>(QStringLiteral("FormSuccessState")); }
    // QTest types only Latin-1 keys; the Russian entries are put in as the input method would.
    void type(const char *name, const QString &text) { find<QLineEdit>(name)->setText(text); }

    // Owned by host_ as its child; this is a plain pointer to the form opened last.
    ApplicationForm *form_ = nullptr;
};

void TestApplicationForm::init()
{
    QVERIFY(start_help());
    // Set before a form is opened, since a form without a bound school asks for the list on
    // opening.
    school().schools = sample_schools();
    // start_help() gives the user neither a phone nor an e-mail; the prefill checks need both.
    user_.insert("phone", "+7 900 111-22-33");
    user_.insert("email", "ivan@example.ru");
}

void TestApplicationForm::cleanup()
{
    // The form dies with host_ inside stop_help(), so the pointer is dropped first.
    form_ = nullptr;
    stop_help();
    // Scale and theme mode are set through static calls, not on the fixture, so a row that changed
    // them would carry over into the next test.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

ApplicationForm *TestApplicationForm::open_form(const QJsonObject &school)
{
    // The user and the guest flag go in as functions that read the members when called. A test
    // must set user_ and guest_ before opening if the prefill is to show them.
    form_ = new ApplicationForm({*api_, [this] { return user_; }, [this] { return guest_; }}, host_.get());
    form_->open_form(school);
    host_->show();
    QCoreApplication::processEvents();
    return form_;
}

void TestApplicationForm::fill_valid()
{
    // Name, phone and consent are all that is touched; e-mail, category and comment keep what they
    // had. The phone differs from the user's own number, so a typed value can be told from a
    // prefilled one.
    type("FormNameEdit", QStringLiteral("Иванов Иван"));
    type("FormPhoneEdit", QStringLiteral("+7 900 000-00-00"));
    find<QCheckBox>("FormConsentBox")->setChecked(true);
}

void TestApplicationForm::submit_and_wait()
{
    // If validation refuses the entries nothing is sent, sending() is false and the wait ends at
    // once. Returning from here is therefore no proof of success; callers check the page, the
    // error or the requests.
    click("FormSubmitButton");
    QTRY_VERIFY(!form_->sending());
}

void TestApplicationForm::prefill_and_the_bound_school()
{
    open_form();
    finish_motion();
    // Once its entrance is over the form covers the whole window.
    QCOMPARE(form_->geometry(), host_->rect());
    // The name shown is the one handed to open_form(), not the sample list's name for s1.
    QCOMPARE(text("FormSchoolLine"), QStringLiteral("Revudured: Старт"));
    QVERIFY(!host_->findChild<QWidget *>(QStringLiteral("FormSchoolOption")));
    QCOMPARE(find<QLineEdit>("FormNameEdit")->text(), QStringLiteral("Иванов Иван"));
    QCOMPARE(find<QLineEdit>("FormPhoneEdit")->text(), QStringLiteral("+7 900 111-22-33"));
    QCOMPARE(find<QLineEdit>("FormEmailEdit")->text(), QStringLiteral("ivan@example.ru"));
    QComboBox *category = find<QComboBox>("FormCategoryOption");
    QCOMPARE(category->currentText(), QStringLiteral("B"));
    QStringList items;
    for (int i = 0; i < category->count(); ++i)
        items << category->itemText(i);
    // The order matters as well: other tests choose a category by its index, such as 1 for C and 4
    // for D.
    QCOMPARE(items, (QStringList{"B", "C", "BC", "A", "D"}));
    QVERIFY(!find<QCheckBox>("FormConsentBox")->isChecked());
    QVERIFY(!host_->findChild<QWidget *>(QStringLiteral("FormGuestNotice")));
    QVERIFY(!find<QLabel>("FormErrorLine")->isVisible());
    // Bound to a school, the form lists none.
    QCOMPARE(server_->requests_to(QStringLiteral("/schools")).size(), 0);
}

void TestApplicationForm::body_as_the_server_records_it()
{
    open_form();
    // The spy has to be in place before the form is sent, or the signal would be missed.
    QSignalSpy submitted(form_, &ApplicationForm::submitted);
    fill_valid();
    // The blanks around the e-mail, and those and the line break around the comment below, must be
    // gone from the body.
    type("FormEmailEdit", QStringLiteral(" ivan@example.ru "));
    // Index 1 is C, so the body proves that the choice is sent and not the preset B.
    find<QComboBox>("FormCategoryOption")->setCurrentIndex(1);
    find<QPlainTextEdit>("FormCommentEdit")->setPlainText(QStringLiteral("  Звоните после 18:00 \n"));
    submit_and_wait();

    QCOMPARE(posts().size(), 1);
    // The whole object is compared, so an extra field fails the test just as a missing or wrong
    // one does.
    QCOMPARE(posts().first().json(),
             QJsonDocument::fromJson(R"({"schoolId":"s1","studentName":"Иванов Иван",
        "phone":"+7 900 000-00-00","category":"C","consent":true,"email":"ivan@example.ru",
        "comment":"Звоните после 18:00"})")
                 .object());
    // A signed-in user's application carries the token like every request.
    QCOMPARE(posts().first().header("Authorization"), QByteArray("Bearer access-1"));
    // The server has taken the application into its model, besides recording the request.
    QCOMPARE(school().applications.size(), 1);

    QVERIFY(on_success_page());
    // The headline is read as the last label found under the success state. A label added after it
    // would be taken for the headline.
    QCOMPARE(find<QWidget>("FormSuccessState")->findChildren<QLabel *>().last()->text(),
             QStringLiteral("Заявка №1001 отправлена"));
    QCOMPARE(text("FormSuccessStatus"), QStringLiteral("Статус: новая"));
    QCOMPARE(text("FormSuccessHint"),
             QStringLiteral("Администратор автошколы свяжется с вами по указанному телефону."));
    QVERIFY(!host_->findChild<QWidget *>(QStringLiteral("FormSuccessGuest")));
    QCOMPARE(submitted.size(), 1);
    // The id travels as a string, the same number the headline shows.
    QCOMPARE(submitted.first().first().toString(), QStringLiteral("1001"));
}

void TestApplicationForm::body_without_e_mail_and_comment()
{
    open_form();
    fill_valid();
    // Replaces the prefilled address with three blanks. Trimmed, that is empty, and an empty
    // optional field is left out of the body, not sent as "".
    type("FormEmailEdit", QStringLiteral("   "));
    submit_and_wait();
    QCOMPARE(posts().size(), 1);
    const QJsonObject body = posts().first().json();
    QVERIFY(!body.contains("email"));
    QVERIFY(!body.contains("comment"));
    // QJsonObject gives its keys sorted, so the expected names stand in alphabetical order, not in
    // the form's order.
    QCOMPARE(body.keys(), (QStringList{"category", "consent", "phone", "schoolId", "studentName"}));
}

void TestApplicationForm::validation_marks_one_control_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("consent");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("message");
    // All four controls are wrong here, yet the name alone is reported: the check stops at the
    // first fault, going from top to bottom.
    QTest::newRow("all wrong: the name") << "Ив" << "1" << "x" << false << "FormNameEdit" << "Укажите ФИО.";
    // Long enough to count as a name, but a single word, which has a message of its own.
    QTest::newRow("one word") << "Иванов" << "+7 900 000-00-00" << "" << true << "FormNameEdit"
                              << "Укажите фамилию и имя.";
    // Digits are counted without the dashes: 3 + 3 + 2 + 1 = 9, one short of the lower limit of
    // 10.
    QTest::newRow("nine digits") << "Иванов Иван" << "900-000-00-0" << "" << true << "FormPhoneEdit"
                                 << "Введите корректный телефон: от 10 до 15 цифр.";
    // Two @ signs make it wrong. The consent is missing too, which shows that the e-mail is
    // checked before it.
    QTest::newRow("e-mail") << "Иванов Иван" << "+7 900 000-00-00" << "a@b@c.ru" << false << "FormEmailEdit"
                            << "Введите корректный e-mail.";
    // The empty e-mail passes because the field is optional, so the consent is the one thing left
    // to complain about.
    QTest::newRow("consent") << "Иванов Иван" << "+7 900 000-00-00" << "" << false << "FormConsentBox"
                             << "Необходимо согласие на обработку персональных данных.";
    // clang-format on
}

void TestApplicationForm::validation_marks_one_control()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, email);
    QFETCH(bool, consent);
    QFETCH(QString, control);
    QFETCH(QString, message);
    open_form();
    type("FormNameEdit", name);
    type("FormPhoneEdit", phone);
    type("FormEmailEdit", email);
    find<QCheckBox>("FormConsentBox")->setChecked(consent);
    click("FormSubmitButton");
    QCOMPARE(error_line(), message);
    // Compares all four controls with the expected one, so a second mark fails the test as surely
    // as a missing one. Inside the loop, name is the control and hides the row's column.
    for (const char *name : {"FormNameEdit", "FormPhoneEdit", "FormEmailEdit", "FormConsentBox"})
        QCOMPARE(UIKit::is_invalid(find<QWidget>(name)), control == QLatin1String(name));
    // Gives a request that was wrongly queued the chance to go out before the list is checked.
    QCoreApplication::processEvents();
    QVERIFY(posts().isEmpty());

    // Fixed entries clear the marks and go out.
    fill_valid();
    // fill_valid() leaves the e-mail alone, so a bad one from the row would still block the form.
    type("FormEmailEdit", QString());
    submit_and_wait();
    QVERIFY(on_success_page());
}

void TestApplicationForm::server_refusals_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Status 0 is this table's own sign for no server at all; server_refusals() turns it into a
    // closed address.
    QTest::newRow("no connection") << 0 << QByteArray() << "Нет соединения с сервером. Проверьте интернет и повторите.";
    QTest::newRow("404 without an error object")
        << 404 << QByteArray("{}") << "Revudured не найдена. Обновите список и выберите другую.";
    QTest::newRow("422 without an error object")
        << 422 << QByteArray("{}") << "Проверьте заполнение полей и попробуйте ещё раз.";
    // Neither the server's message nor the detail on the phone is shown; a 422 has one general
    // text.
    QTest::newRow("422 with details") << 422 << QByteArray(R"({"error":{"code":"VALIDATION_ERROR","message":"Ошибка",
                                                    "details":{"phone":"неверный формат"}}})")
                                      << "Проверьте заполнение полей и попробуйте ещё раз.";
    // The server's own message is shown, with the blanks around it removed.
    QTest::newRow("server message") << 500 << QByteArray(R"({"error":{"code":"SERVER_ERROR","message":" Сбой "}})")
                                    << "Сбой";
    QTest::newRow("server down") << 503 << QByteArray() << "Сервер недоступен";
    // An empty message must not leave an empty error line; the general text takes its place.
    QTest::newRow("blank message") << 409 << QByteArray(R"({"error":{"code":"DUPLICATE","message":""}})")
                                   << "Не удалось отправить заявку. Попробуйте ещё раз.";
}

void TestApplicationForm::server_refusals()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    // Either branch runs before the form opens. The form is bound to a school and loads no list,
    // so the application is the request that meets the failure.
    if (status == 0)
        config_->save_overrides(FakeSchoolServer::closed_base_url(), QString());
    else
        server_->route("POST", QStringLiteral("/applications"), FakeReply::raw(status, body, "application/json"));
    open_form();
    fill_valid();
    submit_and_wait();
    QCOMPARE(error_line(), text);
    QVERIFY(!on_success_page());
    // After a refusal the user can correct and send again: the button works and the entries are
    // still there.
    QVERIFY(find<QPushButton>("FormSubmitButton")->isEnabled());
    QCOMPARE(find<QLineEdit>("FormNameEdit")->text(), QStringLiteral("Иванов Иван"));
    QCOMPARE(find<QLineEdit>("FormPhoneEdit")->text(), QStringLiteral("+7 900 000-00-00"));
    QVERIFY(find<QCheckBox>("FormConsentBox")->isChecked());
    // Waited for, because the overlay may outlast sending().
    QTRY_VERIFY(!BusyOverlay::of(find<QWidget>("FormCard")));
}

void TestApplicationForm::too_many_requests_through_the_retries()
{
    server_->route("POST", QStringLiteral("/applications"), FakeReply::raw(429, "{}", "application/json"));
    open_form();
    fill_valid();
    click("FormSubmitButton");
    // The client waits a second on its clock before each of its two repeats.
    for (int i = 0; i < 50 && form_->sending(); ++i) {
        // The test clock jumps a second per round, while the short real wait lets the loopback
        // replies arrive. The 50 rounds bound the loop if sending never ends.
        clock_->advance(1000);
        QTest::qWait(10);
    }
    QTRY_VERIFY(!form_->sending());
    QCOMPARE(error_line(), QStringLiteral("Слишком много заявок. Попробуйте позже."));
    // One first attempt and two repeats make three requests for a single press.
    QCOMPARE(posts().size(), 3);
}

void TestApplicationForm::one_post_on_a_double_press_data()
{
    QTest::addColumn<QString>("press");
    QTest::newRow("double click") << "double click";
    QTest::newRow("two clicks") << "two clicks";
    QTest::newRow("enter twice") << "enter twice";
}

void TestApplicationForm::one_post_on_a_double_press()
{
    QFETCH(QString, press);
    // A slow server keeps the first application on its way while the second press comes.
    server_->route("POST", QStringLiteral("/applications"),
                   FakeReply::json(201, QJsonObject{{"id", "77"}, {"status", "new"}}).after_ms(300));
    open_form();
    fill_valid();
    QPushButton *submit = find<QPushButton>("FormSubmitButton");
    QLineEdit *name = find<QLineEdit>("FormNameEdit");
    if (press == QLatin1String("double click")) {
        // As the platform delivers a double click: press, release, double-click press, release.
        QTest::mousePress(submit, Qt::LeftButton);
        QTest::mouseRelease(submit, Qt::LeftButton);
        QTest::mouseDClick(submit, Qt::LeftButton);
        QTest::mouseRelease(submit, Qt::LeftButton);
    } else if (press == QLatin1String("two clicks")) {
        QTest::mouseClick(submit, Qt::LeftButton);
        // The button is disabled within the first click, before any reply, so the second click
        // finds it dead.
        QVERIFY(!submit->isEnabled());
        QTest::mouseClick(submit, Qt::LeftButton);
    } else {
        // Return in an entry sends the form as the button does. The second key is the keypad's
        // Enter, which must be held off in the same way.
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        QTest::keyClick(name, Qt::Key_Enter);
    }
    // The reply is held back 300 ms, so the form must still be sending and covered at this point.
    QVERIFY(form_->sending());
    QVERIFY(BusyOverlay::of(find<QWidget>("FormCard")));
    QTRY_VERIFY(on_success_page());
    // A second request might arrive late; without this pause the count could be taken too early.
    QTest::qWait(50);
    QCOMPARE(posts().size(), 1);
}

void TestApplicationForm::replies_of_other_shapes_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("submitted_id");
    // Without an id the headline drops the number and the signal carries an empty string.
    QTest::newRow("no id, processing") << QByteArray(R"({"status":"processing"})") << "Заявка отправлена"
                                       << "Статус: в обработке" << "";
    // A numeric id becomes the text "7", and a status the form has no word for is shown as it
    // came.
    QTest::newRow("numeric id, unknown status") << QByteArray(R"({"id":7,"status":"archived"})")
                                                << "Заявка №7 отправлена" << "Статус: archived" << "7";
    // An array in place of an object is still a success: no number, and the status of a new
    // application.
    QTest::newRow("not an object") << QByteArray("[]") << "Заявка отправлена" << "Статус: новая" << "";
    // clang-format on
}

void TestApplicationForm::replies_of_other_shapes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, headline);
    QFETCH(QString, status);
    QFETCH(QString, submitted_id);
    server_->route("POST", QStringLiteral("/applications"), FakeReply::raw(200, reply, "application/json"));
    open_form();
    QSignalSpy submitted(form_, &ApplicationForm::submitted);
    fill_valid();
    submit_and_wait();
    QVERIFY(on_success_page());
    QCOMPARE(find<QWidget>("FormSuccessState")->findChildren<QLabel *>().last()->text(), headline);
    QCOMPARE(text("FormSuccessStatus"), status);
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted.first().first().toString(), submitted_id);
}

void TestApplicationForm::drop_down_lists_the_schools()
{
    // An empty object has no id, so the form offers the drop-down and asks the server for the
    // schools.
    open_form({});
    QComboBox *option = find<QComboBox>("FormSchoolOption");
    QVERIFY(!host_->findChild<QLabel *>(QStringLiteral("FormSchoolLine")));
    // The list is enabled when the schools have come, so this wait must precede any look at the
    // items.
    QTRY_VERIFY(option->isEnabled());
    QCOMPARE(server_->requests_to(QStringLiteral("/schools")).size(), 1);
    QStringList items;
    for (int i = 0; i < option->count(); ++i)
        items << option->itemText(i);
    // The items keep the server's order. The second one, s2, has no name and gets the general
    // caption.
    QCOMPARE(items, (QStringList{"Автошкола «Перекрёсток»", "Revudured", "Старт"}));
    QCOMPARE(option->currentIndex(), 0);
    QCOMPARE(form_->school_id(), QStringLiteral("s1"));

    // The user picks the third school.
    option->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(); Qt does that for a choice by the user, so the
    // test emits it by hand.
    emit option->activated(2);
    QCOMPARE(form_->school_id(), QStringLiteral("s3"));
    fill_valid();
    submit_and_wait();
    QCOMPARE(posts().first().json().value("schoolId").toString(), QStringLiteral("s3"));
}

void TestApplicationForm::drop_down_load_failure()
{
    server_->route("GET", QStringLiteral("/schools"), FakeReply::raw(503, QByteArray()));
    // A name without an id does not bind the form, so it falls back to the drop-down.
    open_form(QJsonObject{{"name", "Без номера"}});
    QComboBox *option = find<QComboBox>("FormSchoolOption");
    QTRY_COMPARE(error_line(), QStringLiteral("Сервер недоступен"));
    QVERIFY(!option->isEnabled());
    // The list keeps its loading caption after the failure; the reason stands in the error line,
    // and the spinner is gone.
    QCOMPARE(option->currentText(), QStringLiteral("Загрузка школ…"));
    QVERIFY(!find<QWidget>("FormSchoolSpinner")->isVisible());
    fill_valid();
    // The other entries are valid, so the refusal can come from the missing school alone. Its
    // message replaces the load error.
    click("FormSubmitButton");
    QCOMPARE(error_line(), QStringLiteral("Выберите автошколу."));
    QVERIFY(UIKit::is_invalid(option));
    QCoreApplication::processEvents();
    QVERIFY(posts().isEmpty());
    // The form asked once and does not ask again by itself.
    QCOMPARE(server_->requests_to(QStringLiteral("/schools")).size(), 1);
}

void TestApplicationForm::drop_down_without_schools()
{
    school().schools = QJsonArray();
    open_form({});
    QComboBox *option = find<QComboBox>("FormSchoolOption");
    QTRY_COMPARE(option->currentText(), QStringLiteral("Автошколы не найдены"));
    QVERIFY(!option->isEnabled());
    // The one item is the notice itself and no school, hence the empty school_id() below.
    QCOMPARE(option->count(), 1);
    QCOMPARE(form_->school_id(), QString());
}

void TestApplicationForm::guest_notices()
{
    guest_ = true;
    // The guest's name is a single word. It is prefilled all the same, and the name check then
    // refuses it, so a guest has to type a real one.
    user_ = QJsonObject{{"id", "guest"}, {"role", "guest"}, {"fullName", "Гость"}};
    open_form();
    QVERIFY(find<QWidget>("FormGuestNotice"));
    QCOMPARE(find<QLineEdit>("FormNameEdit")->text(), QStringLiteral("Гость"));
    // Eleven digits, within the allowed 10 to 15; this guest has no phone to prefill.
    type("FormPhoneEdit", QStringLiteral("89000000000"));
    find<QCheckBox>("FormConsentBox")->setChecked(true);
    click("FormSubmitButton");
    QCOMPARE(error_line(), QStringLiteral("Укажите фамилию и имя."));

    type("FormNameEdit", QStringLiteral("Петров Пётр"));
    submit_and_wait();
    QVERIFY(on_success_page());
    QCOMPARE(text("FormSuccessGuest"), QStringLiteral("Гостевой режим: заявка не привязана к аккаунту."));
}

void TestApplicationForm::again_keeps_the_school()
{
    open_form({});
    QComboBox *option = find<QComboBox>("FormSchoolOption");
    QTRY_VERIFY(option->isEnabled());
    // Index 1 is s2, the school without a name, which makes the caption checks below stricter.
    option->setCurrentIndex(1);
    emit option->activated(1);
    fill_valid();
    // Index 4 is D, so a return to B after the second opening shows that the category was reset.
    find<QComboBox>("FormCategoryOption")->setCurrentIndex(4);
    submit_and_wait();
    QVERIFY(on_success_page());

    click("FormAgainButton");
    QVERIFY(!on_success_page());
    // The form is now bound to the school just used: a line instead of the drop-down, with the
    // general caption standing in both places.
    QCOMPARE(text("FormSchoolLine"), QStringLiteral("Revudured: Revudured"));
    QVERIFY(!host_->findChild<QWidget *>(QStringLiteral("FormSchoolOption")));
    QCOMPARE(find<QLineEdit>("FormNameEdit")->text(), QStringLiteral("Иванов Иван"));
    // The phone is the user's own again, not the one typed for the first application. The consent
    // has to be given anew too.
    QCOMPARE(find<QLineEdit>("FormPhoneEdit")->text(), QStringLiteral("+7 900 111-22-33"));
    QCOMPARE(find<QComboBox>("FormCategoryOption")->currentText(), QStringLiteral("B"));
    QVERIFY(!find<QCheckBox>("FormConsentBox")->isChecked());
    // The prefilled name and phone are valid, so the consent is all that is needed to send again.
    find<QCheckBox>("FormConsentBox")->setChecked(true);
    submit_and_wait();
    QCOMPARE(posts().size(), 2);
    QCOMPARE(posts().last().json().value("schoolId").toString(), QStringLiteral("s2"));
}

void TestApplicationForm::fits_a_phone_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("largest") << SettingsStore::SCALE_MAX;
}

void TestApplicationForm::fits_a_phone()
{
    QFETCH(double, scale);
    // Set before the form is built, so that it is laid out at this scale.
    UiScale::set_factor(scale);
    // A guest's form has a notice more to fit in.
    guest_ = true;
    open_form();
    finish_motion();
    auto *scroll = find<QScrollArea>("FormScroll");
    // The content may be taller than the view but not wider, or the user would have to scroll
    // sideways.
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    // The consent caption wraps beside its box and ticks it.
    QLabel *caption = find<QLabel>("FormConsentCaption");
    QVERIFY(caption->geometry().right() <= scroll->viewport()->width());
    // Clicked twice to see that the caption toggles the box both ways.
    QTest::mouseClick(caption, Qt::LeftButton);
    QVERIFY(find<QCheckBox>("FormConsentBox")->isChecked());
    QTest::mouseClick(caption, Qt::LeftButton);
    QVERIFY(!find<QCheckBox>("FormConsentBox")->isChecked());
}

void TestApplicationForm::back_keys_close_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("alt+left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("system back") << int(Qt::Key_Back) << int(Qt::NoModifier);
}

void TestApplicationForm::back_keys_close()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    open_form();
    QSignalSpy closed(form_, &ApplicationForm::closed);
    // The key goes to the form itself, not to one of its entries. The form merely emits closed()
    // and stays, so the test can go on using it.
    QTest::keyClick(form_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(closed.size(), 1);

    // Not while an application is on its way.
    server_->route("POST", QStringLiteral("/applications"),
                   FakeReply::json(201, QJsonObject{{"id", "1"}}).after_ms(200));
    fill_valid();
    click("FormSubmitButton");
    QTest::keyClick(form_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Still 1: the reply is held back 200 ms, and the key pressed meanwhile must be ignored.
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY(on_success_page());
    // Each way out adds one signal: the key made 1, this button makes 2, and the close button,
    // which still works on the success page, makes 3.
    click("FormDoneButton");
    QCOMPARE(closed.size(), 2);
    click("FormCloseButton");
    QCOMPARE(closed.size(), 3);
}

void TestApplicationForm::error_comes_into_view()
{
    // At the largest scale the error line below the entries is out of view while the name is
    // typed; Enter there must bring the reason in.
    UiScale::set_factor(SettingsStore::SCALE_MAX);
    open_form();
    finish_motion();
    type("FormNameEdit", QStringLiteral("Иванов Иван"));
    type("FormPhoneEdit", QStringLiteral("+7 900 000-00-00"));
    auto *scroll = find<QScrollArea>("FormScroll");
    // The top of the form is shown, as it is when the name is being typed. The consent stays
    // unticked, which is what the form will complain about.
    scroll->verticalScrollBar()->setValue(0);
    QLineEdit *name = find<QLineEdit>("FormNameEdit");
    QLabel *line = find<QLabel>("FormErrorLine");
    const auto in_view = [scroll, line] {
        // The line's rectangle in the viewport's coordinates; a line that is partly cut off does
        // not count as in view.
        const QRect shown(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
        return scroll->viewport()->rect().contains(shown);
    };
    // Guards the test itself: were the line visible from the start, the last check would prove
    // nothing.
    QVERIFY(!in_view());
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(error_line(), QStringLiteral("Необходимо согласие на обработку персональных данных."));
    // Waited for, as the scrolling need not be finished when the key press returns.
    QTRY_VERIFY(in_view());
}

void TestApplicationForm::keys_stay_in_the_form_while_sending()
{
    // What the form covers: a button of the section below, made before the form.
    auto *below = new QPushButton(QStringLiteral("Обновить"), host_.get());
    // Strong focus makes the button a possible target for Tab, so it could really take the focus
    // from the form.
    below->setFocusPolicy(Qt::StrongFocus);
    QSignalSpy pressed(below, &QPushButton::clicked);
    server_->route(
        "POST", QStringLiteral("/applications"),
        FakeReply::raw(500, R"({"error":{"code":"SERVER_ERROR","message":"Сбой"}})", "application/json").after_ms(200));
    open_form();
    host_->activateWindow();
    // Qt reports a focus widget for an active window; without this the focus checks would have
    // nothing to look at.
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    fill_valid();
    QPushButton *submit = find<QPushButton>("FormSubmitButton");
    submit->setFocus();
    QTest::keyClick(submit, Qt::Key_Space);
    QVERIFY(form_->sending());
    QWidget *focus = QApplication::focusWidget();
    // Disabling the focused button makes Qt move the focus on, and the button below must not get
    // it. No focus at all is accepted, hence the test for null.
    QVERIFY(focus != below);
    if (focus)
        QTest::keyClick(focus, Qt::Key_Space);
    QTRY_VERIFY(!form_->sending());
    QCOMPARE(error_line(), QStringLiteral("Сбой"));
    // A Space that had reached the covered button would have been counted as a click.
    QCOMPARE(pressed.size(), 0);
    // Refused: the focus is back on the button that sent it, not on anything below.
    QCOMPARE(QApplication::focusWidget(), submit);
}

void TestApplicationForm::tab_goes_round_the_form()
{
    // What the form covers: a button of the section below, made before the form.
    auto *below = new QPushButton(QStringLiteral("Обновить"), host_.get());
    below->setFocusPolicy(Qt::StrongFocus);
    open_form();
    host_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    finish_motion();
    auto *comment = find<QPlainTextEdit>("FormCommentEdit");
    comment->setFocus(Qt::TabFocusReason);
    // Tab leaves the comment for the consent, and Shift+Tab comes back; no tab is typed.
    QTest::keyClick(comment, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>("FormConsentBox"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), comment);
    // An empty text proves that Tab moved the focus and was not typed into the comment.
    QCOMPARE(comment->toPlainText(), QString());

    // Past the last control the focus comes round to the first, never to the section below.
    QList<QWidget *> visited;
    // Twenty presses must be enough to reach both the close and the submit button, which are
    // looked for afterwards. A form with many more controls would need a higher count.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // Checked at each step, so a focus that slips out and comes back is caught as well; losing
        // it altogether fails too.
        QVERIFY(focus && form_->isAncestorOf(focus));
        visited << focus;
    }
    QVERIFY(visited.contains(find<QWidget>("FormCloseButton")));
    QVERIFY(visited.contains(find<QWidget>("FormSubmitButton")));
    QVERIFY(!visited.contains(below));
}

void TestApplicationForm::render_data()
{
    // The rows supply the theme and scale that render() takes.
    PictureRows::add();
}

void TestApplicationForm::render()
{
    PICTURE_ROW(theme, scale);
    // init() styled the window before this row's theme was in force, so the theme is applied once
    // more.
    UIKit::apply_theme(host_.get());
    // Opened as a guest, so both pictures include the guest notices.
    guest_ = true;
    open_form();
    fill_valid();
    submit_and_wait();
    finish_motion();
    // The success page comes first because the form is reached from it by the button below.
    // finish_motion() before each picture keeps a half-run animation out of it.
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("application_success"), theme, scale));
    click("FormAgainButton");
    finish_motion();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("application_form"), theme, scale));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestApplicationForm)
#include "tst_application_form.moc"
