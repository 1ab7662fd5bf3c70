// The security screen over the fake school: the closed door for other roles, the setup with
// its QR, copying secrets that leave the clipboard, the journal's buttons, closing mid-request.
#include "api_fixture.h"
#include "picture_rows.h"
#include "platform/clipboard_guard.h"
#include "platform/qr_codec.h"
#include "qr/qr_overlay.h"
#include "recording_toasts.h"
#include "school_security_routes.h"
#include "security/security_screen.h"
#include "settings/ui_scale.h"
#include "totp.h"
#include "ui/kit_widgets.h"
#include "ui/painted_cards.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

// Works a SecurityScreen with mouse and key events against a local fake server, then checks the
// visible widgets, the recorded requests, the toasts and the clipboard. Every test gets a fresh
// API, a journal of 47 entries and a shown host window from init(); make_screen() then builds the
// screen inside that host. Widgets are looked up by object name, so renaming one in the screen
// breaks tests here. Replies arrive through the event loop, so their effects are awaited with the
// QTRY macros, while timed clearing is driven by moving the fixture's clock.
class TestSecurityScreen : public QObject, private ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void other_roles_see_a_closed_door_data();
    void other_roles_see_a_closed_door();
    void opens_with_status_then_journal();
    void setup_shows_a_qr_of_the_link_and_enables();
    void copied_secrets_leave_the_clipboard();
    void journal_buttons_page();
    void focus_journal_scrolls_to_the_card();
    void closing_mid_request_leaves_no_trace();
    void pictures_data();
    void pictures();

private:
    SecurityScreen *make_screen();
    // Searches all descendants of the host, so it finds nothing before make_screen(). The type has
    // to match as well as the name: a label asked for as a button is a miss, logged by name and
    // returned as null.
    template <typename W>
    W *find(const char *name) const
    {
        W *widget = host_->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    void click(const char *name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }

    // The screen's context reads this through a lambda that captures the test object, so a test
    // sets the role before it calls make_screen().
    QString role_;
    RecordingToasts toasts_;
    // Owns the screen through the Qt parent link; resetting it destroys the screen with it.
    std::unique_ptr<QWidget> host_;
};

void TestSecurityScreen::init()
{
    QVERIFY(start_api(QStringLiteral("tok"), QStringLiteral("refresh"), true));
    role_ = QStringLiteral("admin");
    school_->model().add_user(QJsonObject{{"id", SELF}, {"role", "admin"}, {"login", "self"}});
    // 47 entries make two full pages of 20 and a last one of 7, which the captions in the tests
    // below rely on.
    fill_login_audit(school_->model(), 47, QDateTime(QDate(2026, 12, 30), QTime(12, 0), QTimeZone::utc()));
    // One test object serves all tests, so toasts from the test before would otherwise still be
    // listed.
    toasts_.shown.clear();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 800);
    host_->show();
}

void TestSecurityScreen::cleanup()
{
    // The order matters: the screen holds references to the fixture's system and clock and a route
    // to its API, so it has to go before stop_api().
    host_.reset();
    // Objects given to deleteLater() wait for a DeferredDelete event; sending these now destroys
    // them while the API still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop_api();
    // Scale and theme are set through static calls and outlive the widgets, so they are put back
    // for the next test.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

SecurityScreen *TestSecurityScreen::make_screen()
{
    SecurityContext models{ApiRoute(api_.get()), [this] { return role_; }};
    auto *screen = new SecurityScreen({models, *system_, *clock_, toasts_}, host_.get());
    // A child added to a host that is already visible stays hidden until it is shown itself.
    screen->show();
    return screen;
}

void TestSecurityScreen::other_roles_see_a_closed_door_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("teacher") << "teacher";
    QTest::newRow("student") << "student";
    QTest::newRow("guest") << "";
}

void TestSecurityScreen::other_roles_see_a_closed_door()
{
    QFETCH(QString, role);
    role_ = role;
    SecurityScreen *screen = make_screen();
    QSignalSpy closed(screen, &SecurityScreen::closed);
    // Leaves time for a request that should not be sent; without the wait, the empty list checked
    // below would prove little.
    QTest::qWait(30);
    QVERIFY(!screen->allowed());
    QVERIFY(!host_->findChild<QWidget *>("TwoFactorCard"));
    QVERIFY(!host_->findChild<QWidget *>("LoginJournalCard"));
    QVERIFY(!host_->findChild<QScrollArea *>());
    bool notice = false;
    for (QLabel *label : host_->findChildren<QLabel *>())
        notice = notice || label->text() == QStringLiteral("Раздел недоступен");
    QVERIFY(notice);
    // Called directly, past the missing cards: the methods themselves must refuse the role and
    // send nothing. waitFor() runs the event loop until each coroutine ends.
    QCoro::waitFor(screen->refresh_status());
    QCoro::waitFor(screen->load_logins(0));
    QVERIFY(server_->requests().isEmpty());
    click("SecurityCloseButton");
    QCOMPARE(closed.size(), 1);
}

void TestSecurityScreen::opens_with_status_then_journal()
{
    make_screen();
    // Read before control returns to the event loop, so no reply can have been handled yet and the
    // waiting state is still visible.
    QCOMPARE(text("TwoFactorStatus"), QStringLiteral("Проверяем состояние…"));
    QVERIFY(!find<QAbstractButton>("TwoFactorEnableButton")->isEnabled());
    QTRY_COMPARE(text("LoginJournalCaption"), QStringLiteral("1–20 из 47 · стр. 1"));
    const QList<RecordedRequest> seen = server_->requests();
    // Exactly two requests, in this order: the status, then the journal. A further request at
    // opening would fail here.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).path(), QStringLiteral("/auth/2fa/status"));
    QCOMPARE(seen.at(1).path(), QStringLiteral("/audit/logins"));
    QVERIFY(find<QAbstractButton>("TwoFactorEnableButton")->isEnabled());
    QCOMPARE(find<PaintedCards>("LoginJournalList")->row_count(), 20);
}

void TestSecurityScreen::setup_shows_a_qr_of_the_link_and_enables()
{
    SecurityScreen *screen = make_screen();
    QTRY_VERIFY(find<QAbstractButton>("TwoFactorEnableButton")->isEnabled());
    click("TwoFactorEnableButton");
    QTRY_VERIFY(find<QWidget>("TwoFactorSetup")->isVisible());
    QVERIFY(find<QWidget>("TwoFactorEnableButton")->isHidden());
    const QString link = find<QLineEdit>("TwoFactorOtpauth")->text();
    QVERIFY(link.startsWith(QStringLiteral("otpauth://totp/")));
    auto *qr = find<QrPicture>("TwoFactorQr");
    QVERIFY(qr->isVisible());
    // Reading the picture back proves that it holds this very link, which a check for a non-empty
    // image would not.
    QCOMPARE(QrCodec::decode(qr->image()).text, link);
    // And as drawn on the screen, scaled into its square.
    QCOMPARE(QrCodec::decode(qr->grab().toImage()).text, link);
    QCOMPARE(text("TwoFactorQrHint"), QStringLiteral("Отсканируйте QR в приложении-аутентификаторе."));
    QVERIFY(screen->findChild<QObject *>("SecurityQrEncoder"));
    QVERIFY(find<QWidget>("TwoFactorCodes")->isVisible());
    QCOMPARE(text("TwoFactorCodesCaption"), QStringLiteral("Коды восстановления (8)"));
    // The code field takes the focus when the setup opens, so the user can type at once.
    QCOMPARE(find<QWidget>("TwoFactorCode"), QApplication::focusWidget());

    QTest::keyClicks(find<QLineEdit>("TwoFactorCode"), "12a");
    QTest::keyClick(find<QLineEdit>("TwoFactorCode"), Qt::Key_Return);
    // Compared without waiting, since "12a" is refused before anything is sent; the empty request
    // list below confirms it.
    QCOMPARE(text("TwoFactorStatus"), QStringLiteral("Введите 6 цифр кода из приложения"));
    QVERIFY(UIKit::is_invalid(find<QWidget>("TwoFactorCode")));
    QVERIFY(server_->requests_to("/auth/2fa/enable").isEmpty());

    // A valid code depends on the secret and the time. The secret is the one on display, and the
    // time is the real one, not the fixture's clock.
    find<QLineEdit>("TwoFactorCode")
        ->setText(Totp::code(find<QLineEdit>("TwoFactorSecret")->text(), QDateTime::currentSecsSinceEpoch()));
    click("TwoFactorEnableConfirm");
    QTRY_VERIFY(screen->two_factor()->enabled());
    QVERIFY(find<QWidget>("TwoFactorSetup")->isHidden());
    QVERIFY(find<QWidget>("TwoFactorDisableButton")->isVisible());
    QVERIFY(find<QWidget>("TwoFactorCodes")->isVisible()); // still there to be copied
    QVERIFY(toasts_.texts().contains(QStringLiteral("Двухфакторная аутентификация включена")));
}

void TestSecurityScreen::copied_secrets_leave_the_clipboard()
{
    make_screen();
    QTRY_VERIFY(find<QAbstractButton>("TwoFactorEnableButton")->isEnabled());
    click("TwoFactorCopyCodes"); // hidden, but a press with nothing to copy says so
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Кодов восстановления нет"));
    QVERIFY(system_->clipboard_text().isEmpty());

    click("TwoFactorEnableButton");
    QTRY_VERIFY(find<QWidget>("TwoFactorSetup")->isVisible());
    click("TwoFactorCopyCodes");
    const QStringList codes = system_->clipboard_text().split('\n');
    QCOMPARE(codes.size(), 8);
    // The codes are joined by line breaks with none after the last; a trailing one would make the
    // split above return nine parts.
    QVERIFY(!system_->clipboard_text().endsWith('\n'));
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Коды восстановления скопированы"));
    // Checks both sides of the limit: one millisecond before it the codes are still there, and the
    // next one clears them. Moving the clock avoids a real wait.
    clock_->advance(ClipboardGuard::CLEAR_AFTER_MS - 1);
    QCOMPARE(system_->clipboard_text().split('\n'), codes);
    clock_->advance(1);
    QVERIFY(system_->clipboard_text().isEmpty());

    click("TwoFactorCopySecret");
    QCOMPARE(system_->clipboard_text(), find<QLineEdit>("TwoFactorSecret")->text());
    // Stands for the user copying something else in the meantime. The clearing that is due must
    // compare the contents first, or it would wipe a foreign text.
    system_->set_clipboard_text(QStringLiteral("something else"));
    clock_->advance(ClipboardGuard::CLEAR_AFTER_MS);
    QCOMPARE(system_->clipboard_text(), QStringLiteral("something else")); // not ours to clear

    // Cancelling hides the codes together with the setup, whereas after a successful enabling they
    // stay on view.
    click("TwoFactorSetupCancel");
    QVERIFY(find<QWidget>("TwoFactorCodes")->isHidden());
    QVERIFY(find<QWidget>("TwoFactorEnableButton")->isVisible());
}

void TestSecurityScreen::journal_buttons_page()
{
    make_screen();
    QTRY_COMPARE(text("LoginJournalCaption"), QStringLiteral("1–20 из 47 · стр. 1"));
    QVERIFY(!find<QAbstractButton>("LoginJournalPrev")->isEnabled());
    click("LoginJournalNext");
    QTRY_COMPARE(text("LoginJournalCaption"), QStringLiteral("21–40 из 47 · стр. 2"));
    click("LoginJournalNext");
    QTRY_COMPARE(text("LoginJournalCaption"), QStringLiteral("41–47 из 47 · стр. 3"));
    // 40 + 7 reaches the total of 47, so only the way back to newer entries is open.
    QVERIFY(!find<QAbstractButton>("LoginJournalNext")->isEnabled());
    QVERIFY(find<QAbstractButton>("LoginJournalPrev")->isEnabled());
    auto *rows = find<PaintedCards>("LoginJournalList");
    QTRY_COMPARE(rows->row_count(), 7);
    QVERIFY(rows->sketch_of(0).parts.at(2).text.contains(QStringLiteral(" · ")));

    // From here on the journal answers with an error. The route is changed after page 3 has
    // loaded, so that there are rows to keep.
    server_->route("GET", "/audit/logins", FakeReply::error(500, "SERVER_ERROR", ""));
    click("LoginJournalPrev");
    QTRY_COMPARE(text("LoginJournalCaption"), QStringLiteral("Журнал недоступен"));
    QVERIFY(find<QWidget>("LoginJournalError")->isVisible());
    QCOMPARE(rows->row_count(), 7); // the last good page stays
}

void TestSecurityScreen::focus_journal_scrolls_to_the_card()
{
    // A low window leaves the journal card below the visible part; in a tall one the scroll bar
    // could rightly stay at 0 and the check would fail.
    host_->resize(360, 500);
    SecurityScreen *screen = make_screen();
    screen->focus_journal(); // asked before the first page: honoured once it is shown
    QTRY_COMPARE(text("LoginJournalCaption"), QStringLiteral("1–20 из 47 · стр. 1"));
    QTRY_VERIFY(find<QScrollArea>("SecurityScroll")->verticalScrollBar()->value() > 0);
}

void TestSecurityScreen::closing_mid_request_leaves_no_trace()
{
    // QPointer turns null when the screen is destroyed, so the test can wait for the deletion
    // without touching a dead object.
    QPointer<SecurityScreen> screen = make_screen();
    QTRY_VERIFY(find<QAbstractButton>("TwoFactorEnableButton")->isEnabled());
    // The reply is held back for 150 ms, so that Escape arrives while the request is still open.
    server_->route(
        "POST", "/auth/2fa/setup",
        FakeReply::json(200, QJsonObject{{"secret", "ABCDEFGH"}, {"otpauthUrl", "otpauth://totp/x"}}).after_ms(150));
    QSignalSpy closed(screen.data(), &SecurityScreen::closed);
    click("TwoFactorEnableButton");
    QTest::keyClick(screen.data(), Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY(!screen);
    // Waits longer than the 150 ms delay, so the late reply would have come by now. It must
    // neither reach the deleted screen nor raise a toast.
    QTest::qWait(250);
    QVERIFY(toasts_.shown.isEmpty());
}

void TestSecurityScreen::pictures_data()
{
    PictureRows::add();
}

void TestSecurityScreen::pictures()
{
    PICTURE_ROW(theme, scale);
    for (const int width : {360, 400}) {
        // Replaces the host from init() or from the width before, and its screen with it, so that
        // find() sees one screen only.
        host_ = std::make_unique<QWidget>();
        host_->resize(width, 1500);
        host_->show();
        make_screen();
        QTRY_COMPARE(text("LoginJournalCaption"), QStringLiteral("1–20 из 47 · стр. 1"));
        // Works for the second width too: the setup is never confirmed, so two-factor login stays
        // off and the button is offered again.
        click("TwoFactorEnableButton");
        QTRY_VERIFY(find<QWidget>("TwoFactorSetup")->isVisible());
        // Gives layout and painting a moment to settle before the picture is taken.
        QTest::qWait(50);
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("security_setup_%1").arg(width), theme, scale));
        auto *scroll = find<QScrollArea>("SecurityScroll");
        // The second picture needs the journal in view; scrolling moves only as far as the card
        // requires.
        scroll->ensureWidgetVisible(find<QWidget>("LoginJournalCard"), 0, 0);
        QTest::qWait(50);
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("security_journal_%1").arg(width), theme, scale));
    }
}

// Unlike the rules' tests, these need a full QApplication, since widgets can't be created without
// one.
QTEST_MAIN(TestSecurityScreen)
#include "tst_security_screen.moc"
