/*
 * Drives QrScannerScreen with a fake camera, a fake system and a clock moved by hand, so its
 * watchdog and scan interval can be stepped to the millisecond. Most tests put a scanner on a bare
 * host widget, act on widgets found by object name, and read back the status line, the signals and
 * the recorded camera feeds. One test instead runs the sign-in screen, the navigator and a fake
 * server, and follows a scanned frame to the main screen. Decoding does not run on the fake clock,
 * so tests that feed frames also wait in real time.
 */
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "auth/login.h"
#include "fake_camera_source.h"
#include "fake_school_server.h"
#include "picture_rows.h"
#include "qr/qr_scanner.h"
#include "services/api_client.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "test_app.h"
#include "ui/ui_kit.h"

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The payload the fake server accepts, and the text put into the frames that carry a code.
const QString kLink = QStringLiteral("zorvel://login?t=QRTOKEN");

} // namespace

class TestQrScanner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void without_a_camera_only_manual_entry();
    void manual_code_data();
    void manual_code();
    void scanned_frame_signs_in_once();
    void back_camera_and_throttled_decoding();
    void watchdog_falls_back_then_warns();
    void watchdog_fires_again_after_a_restart();
    void permission_refused_then_granted();
    void cancel_and_escape_close_without_a_payload();
    void status_comes_into_view();
    void render_manual_data();
    void render_manual();

private:
    // A scanner on its own over the test app, with the fake camera or none.
    QrScannerScreen *make_scanner(bool with_camera);
    // Searches only below host_, at any depth; the sign-in test has a window of its own and must
    // search that instead. A miss is logged with the name, which tells a renamed widget from a
    // wrong value.
    template <typename W>
    W *find(const char *name) const
    {
        W *widget = host_->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QString status() const { return find<QLabel>("QrScannerStatus")->text(); }
    void click(const char *name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }

    // Members are destroyed last to first, so the host goes before the camera, clock and system
    // that its scanner was given. cleanup() keeps the same order.
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<FakeCameraSource> camera_;
    std::unique_ptr<QWidget> host_;
};

void TestQrScanner::init()
{
    app_ = std::make_unique<TestApp>();
    app_->start();
    camera_ = std::make_unique<FakeCameraSource>();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 800);
}

void TestQrScanner::cleanup()
{
    host_.reset();
    // Deletions asked for with deleteLater() normally wait for the event loop. They are carried
    // out here, while the camera and the app still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    camera_.reset();
    app_.reset();
    // Scale and theme belong to the process, not to the fixture, so a value left by one test or
    // picture row would carry over into the next.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

QrScannerScreen *TestQrScanner::make_scanner(bool with_camera)
{
    // A null camera stands for a device without one. The host owns the scanner as its parent, so
    // callers never delete it; those that expect it to close itself hold a QPointer.
    auto *scanner =
        new QrScannerScreen({app_->clock, app_->system, with_camera ? camera_.get() : nullptr}, host_.get());
    scanner->setGeometry(host_->rect());
    host_->show();
    scanner->show();
    return scanner;
}

void TestQrScanner::without_a_camera_only_manual_entry()
{
    QrScannerScreen *scanner = make_scanner(false);
    QVERIFY(!scanner->camera_available());
    QPushButton *camera = find<QPushButton>("QrCameraButton");
    QCOMPARE(camera->text(), QStringLiteral("Камера недоступна"));
    QVERIFY(!camera->isEnabled());
    QVERIFY(status().contains(QStringLiteral("Введите код из QR-кода вручную — это штатный способ входа.")));
    click("QrManualButton");
    QCOMPARE(status(), QStringLiteral("Введите код из QR-кода (6 цифр) или ссылку zorvel://login?t=…"));
    // A widget gets keyboard focus only in an active window, and some platforms never activate the
    // host, so focus is required only when the window is active.
    QVERIFY(find<QLineEdit>("QrManualEdit")->hasFocus() || !host_->isActiveWindow());
}

void TestQrScanner::manual_code_data()
{
    // clang-format off
    QTest::addColumn<bool>("with_camera");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("payload");
    // The outer spaces are typed but must not be sent on: "  123456 " arrives as "123456".
    QTest::newRow("six digits, no camera") << false << "  123456 " << "123456";
    QTest::newRow("link while the camera runs") << true << kLink << kLink;
    // The scanner does not judge the format. Text that is neither six digits nor a link is passed
    // on as typed.
    QTest::newRow("anything goes on") << false << "{\"t\":\"x\"}" << "{\"t\":\"x\"}";
    // Spaces alone trim down to nothing. The empty payload is also what sends manual_code() into
    // its refusal branch.
    QTest::newRow("blank") << true << "   " << "";
    // clang-format on
}

void TestQrScanner::manual_code()
{
    QFETCH(bool, with_camera);
    QFETCH(QString, typed);
    QFETCH(QString, payload);
    QPointer<QrScannerScreen> scanner = make_scanner(with_camera);
    QSignalSpy scanned(scanner.data(), &QrScannerScreen::scanned);
    QSignalSpy closed(scanner.data(), &QrScannerScreen::closed);
    QTest::keyClicks(find<QLineEdit>("QrManualEdit"), typed);
    click("QrApplyButton");
    // A refused entry must leave the screen open with neither signal sent, so that the user can
    // type again.
    if (payload.isEmpty()) {
        QCOMPARE(status(), QStringLiteral("Введите код из QR-кода"));
        QCOMPARE(scanner->status_kind(), QrScannerScreen::StatusKind::Danger);
        QCOMPARE(scanned.size(), 0);
        QCOMPARE(closed.size(), 0);
        QVERIFY(scanner->isVisible());
        return;
    }
    // Counted straight after the click with no wait, so both signals have to be sent while the
    // click is being handled.
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().first().toString(), payload);
    QCOMPARE(closed.size(), 1);
    // Holds in the rows without a camera too, since the fake was never started there.
    QVERIFY(!camera_->is_running());
    // The scanner deletes itself later, from the event loop, so its end has to be waited for.
    QTRY_VERIFY(!scanner);
}

void TestQrScanner::scanned_frame_signs_in_once()
{
    FakeSchoolServer server;
    QVERIFY(server.start());
    server.route("POST", "/auth/qr/login", [](const RecordedRequest &request) {
        // Compared exactly: a payload still carrying the two spaces put into the frame below would
        // get a 401, and the main screen would not be reached.
        if (request.json().value("payload").toString() != kLink)
            return FakeReply::error(401, "QR_INVALID", "QR-код недействителен");
        return FakeReply::json(
            200,
            QJsonObject{
                {"accessToken", "access-qr"},
                {"refreshToken", "refresh-qr"},
                {"user", QJsonObject{{"id", "u7"}, {"role", "student"}, {"fullName", "Ученик"}, {"login", "st"}}},
                {"permissions", QJsonObject{{"tabs", QJsonArray{"home"}}}}});
    });
    // Requests without a route of their own get an empty object, so calls made around the sign-in
    // do not fail.
    server.set_fallback([](const RecordedRequest &) { return FakeReply::json(200, QJsonObject{}); });

    // The sign-in screen opens the scanner from the registry, as in the app.
    app_->dir.write(QStringLiteral("settings.cfg"),
                    QStringLiteral("[server]\napi_base_url=\"%1\"\n").arg(server.base_url()).toUtf8());
    // init() has already started the app once. It is started again now that settings.cfg is
    // written, so that the services use the fake server's address.
    AppServices &services = app_->start();
    ScreenRegistry registry;
    LoginScreen::register_screen(registry);
    registry.add(Screens::MAIN,
                 [](ScreenContext &) -> QWidget * { return new PlaceholderScreen(QStringLiteral("Главный")); });
    QPointer<QrScannerScreen> scanner;
    // Runs when the sign-in screen asks for the scanner, and leaves a pointer for the test. The
    // pointer must clear itself, because the scanner is gone by the end of the flow.
    registry.add(Screens::QR_SCANNER, [&](ScreenContext &context) -> QWidget * {
        scanner = new QrScannerScreen({context.services.clock(), context.services.system(), camera_.get()});
        return scanner;
    });
    MainWindow window(services);
    window.resize(400, 800);
    Navigator navigator(services, window, registry);
    QCOMPARE(navigator.change_screen(Screens::LOGIN), Navigator::OK);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ModeQrButton")), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("QrScanButton")), Qt::LeftButton);
    QVERIFY(scanner);
    QVERIFY(scanner->camera_active());
    QCOMPARE(camera_->feeds.size(), 1);

    // Frames keep coming while the decoder works; only the first code counts.
    QSignalSpy scanned(scanner.data(), &QrScannerScreen::scanned);
    // The two leading spaces are part of the encoded text, so this also checks that scanned text
    // is trimmed like typed text.
    const QImage frame = FakeCameraSource::frame_of(QStringLiteral("  ") + kLink);
    // Each turn moves the fake clock a full scan interval, so that the next frame may be decoded,
    // and gives the decoder 20 ms of real time. The loop ends early once a code is reported or the
    // scanner is gone.
    for (int i = 0; i < 5 && scanner && scanned.isEmpty(); ++i) {
        camera_->feed(frame);
        app_->clock.advance(QrScannerScreen::SCAN_INTERVAL_MS);
        QTest::qWait(20);
    }
    // The limit is real time and has to cover both the decoding and the exchange with the server.
    QTRY_COMPARE_WITH_TIMEOUT(navigator.current_path(), Screens::MAIN, 10000);
    // The spy keeps its records after the scanner is deleted, so they can still be read here.
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().first().toString(), kLink);
    QVERIFY(!camera_->feed(frame));
    QCOMPARE(server.requests_to(QStringLiteral("/auth/qr/login")).size(), 1);
    QCOMPARE(server.requests_to(QStringLiteral("/auth/qr/login")).first().json().value("payload").toString(), kLink);
    QVERIFY(!scanner);
    window.close();
}

void TestQrScanner::back_camera_and_throttled_decoding()
{
    QrScannerScreen *scanner = make_scanner(true);
    QVERIFY(scanner->camera_active());
    QCOMPARE(find<QPushButton>("QrCameraButton")->text(), QStringLiteral("Остановить камеру"));
    QCOMPARE(camera_->feeds.size(), 1);
    const FeedRequest feed = camera_->feeds.first();
    // The first request is for the back camera at 1280x720. The watchdog test expects 640x480,
    // with fewer frames skipped, for the second try.
    QCOMPARE(feed.camera_id, QStringLiteral("back-0"));
    QCOMPARE(QSize(feed.width, feed.height), QSize(1280, 720));
    QCOMPARE(feed.frames_to_skip, 6);

    // A frame without a code reaches the preview and says nothing.
    QImage grey(320, 240, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    QVERIFY(find<QWidget>("QrPreviewFrame")->isHidden());
    // This frame also starts the scan interval: the next one may be decoded only SCAN_INTERVAL_MS
    // later by the fake clock.
    camera_->feed(grey);
    QVERIFY(!find<QWidget>("QrPreviewFrame")->isHidden());
    // Leaves time for the "no code" answer to come back, which must not change the status. It also
    // keeps a busy decoder from being the reason why the next frame is ignored.
    QTest::qWait(50);
    QCOMPARE(status(), QStringLiteral("Наведите камеру на QR-код учителя…"));

    // Within the scan interval a code is not even looked at.
    QSignalSpy scanned(scanner, &QrScannerScreen::scanned);
    app_->clock.advance(QrScannerScreen::SCAN_INTERVAL_MS - 1);
    camera_->feed(FakeCameraSource::frame_of(kLink));
    // A signal that must not come can only be waited out, so the test gives a wrong decoding time
    // to show itself.
    QTest::qWait(100);
    QCOMPARE(scanned.size(), 0);

    // The camera button stops the feed and hides the preview.
    click("QrCameraButton");
    QVERIFY(!scanner->camera_active());
    QVERIFY(!camera_->is_running());
    QVERIFY(find<QWidget>("QrPreviewFrame")->isHidden());
    QCOMPARE(find<QPushButton>("QrCameraButton")->text(), QStringLiteral("Открыть камеру"));
    QCOMPARE(status(), QStringLiteral("Камера выключена. Можно ввести код вручную или снова включить камеру."));
}

void TestQrScanner::watchdog_falls_back_then_warns()
{
    QrScannerScreen *scanner = make_scanner(true);
    // One millisecond short of the limit nothing may happen; the next one has to open the second
    // feed.
    app_->clock.advance(QrScannerScreen::FRAME_WATCHDOG_MS - 1);
    QCOMPARE(camera_->feeds.size(), 1);
    app_->clock.advance(1);
    QCOMPARE(camera_->feeds.size(), 2);
    QCOMPARE(QSize(camera_->feeds.last().width, camera_->feeds.last().height), QSize(640, 480));
    QCOMPARE(camera_->feeds.last().frames_to_skip, 3);
    QVERIFY(scanner->camera_active());

    // The fallback feed is silent as well. There is no third try, only the warning, and ten more
    // periods must not change that.
    app_->clock.advance(QrScannerScreen::FRAME_WATCHDOG_MS);
    QCOMPARE(camera_->feeds.size(), 2);
    QCOMPARE(scanner->status_kind(), QrScannerScreen::StatusKind::Warning);
    QVERIFY(status().startsWith(QStringLiteral("Кадры с камеры не приходят.")));
    app_->clock.advance(10 * QrScannerScreen::FRAME_WATCHDOG_MS);
    QCOMPARE(camera_->feeds.size(), 2);

    // Manual entry still works from the stalled state.
    QSignalSpy scanned(scanner, &QrScannerScreen::scanned);
    QTest::keyClicks(find<QLineEdit>("QrManualEdit"), QStringLiteral("654321"));
    // Return has to submit like the apply button, which manual_code() covers.
    QTest::keyClick(find<QLineEdit>("QrManualEdit"), Qt::Key_Return);
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().first().toString(), QStringLiteral("654321"));
}

void TestQrScanner::watchdog_fires_again_after_a_restart()
{
    QrScannerScreen *scanner = make_scanner(true);
    // The first feed delivers, so its watchdog stays quiet.
    QImage grey(64, 64, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    // A single frame is enough to satisfy the watchdog of this feed.
    camera_->feed(grey);
    app_->clock.advance(QrScannerScreen::FRAME_WATCHDOG_MS);
    QCOMPARE(camera_->feeds.size(), 1);

    // The same button stops and starts the camera: the first click ends feed one, the second opens
    // feed two.
    click("QrCameraButton");
    click("QrCameraButton");
    QVERIFY(scanner->camera_active());
    QCOMPARE(camera_->feeds.size(), 2);
    // The new feed stays silent: it is watched like the first one was.
    app_->clock.advance(QrScannerScreen::FRAME_WATCHDOG_MS);
    // A third feed at the fallback width shows that the frame seen before the restart was not
    // counted for the new feed.
    QCOMPARE(camera_->feeds.size(), 3);
    QCOMPARE(camera_->feeds.last().width, QrScannerScreen::FALLBACK_WIDTH);
    QTest::qWait(50);
}

void TestQrScanner::permission_refused_then_granted()
{
    // Set before the scanner is made, because the scanner asks for permission as it opens.
    app_->system.set_camera_permission(false);
    QrScannerScreen *scanner = make_scanner(true);
    QCOMPARE(app_->system.camera_permission_requests, 1);
    QCOMPARE(status(), QStringLiteral("Разрешите доступ к камере в системном диалоге…"));
    QCOMPARE(camera_->feeds.size(), 0);

    app_->system.answer_camera_permission(false);
    QCOMPARE(scanner->status_kind(), QrScannerScreen::StatusKind::Danger);
    QVERIFY(status().startsWith(QStringLiteral("Доступ к камере запрещён.")));
    QCOMPARE(find<QPushButton>("QrCameraButton")->text(), QStringLiteral("Открыть камеру"));
    QCOMPARE(camera_->feeds.size(), 0);

    // A refusal is not final: the button asks the system again instead of opening the camera at
    // once.
    click("QrCameraButton");
    QCOMPARE(app_->system.camera_permission_requests, 2);
    app_->system.answer_camera_permission(true);
    // The granted answer opens the feed by itself, without another click.
    QCOMPARE(camera_->feeds.size(), 1);
    QVERIFY(scanner->camera_active());
}

void TestQrScanner::cancel_and_escape_close_without_a_payload()
{
    for (bool escape : {false, true}) {
        QPointer<QrScannerScreen> scanner = make_scanner(true);
        QSignalSpy scanned(scanner.data(), &QrScannerScreen::scanned);
        QSignalSpy closed(scanner.data(), &QrScannerScreen::closed);
        if (escape)
            QTest::keyClick(scanner.data(), Qt::Key_Escape);
        else
            click("QrCancelButton");
        QCOMPARE(closed.size(), 1);
        QCOMPARE(scanned.size(), 0);
        QVERIFY(!camera_->is_running());
        // Both rounds share the host and the camera, so the first scanner has to be gone before
        // the second is made.
        QTRY_VERIFY(!scanner);
    }
}

void TestQrScanner::status_comes_into_view()
{
    // A small phone at the largest scale: the card scrolls, its status line at the top, while
    // the user is down at the manual entry waiting for the system's camera question.
    UiScale::set_factor(SettingsStore::SCALE_MAX);
    host_->resize(360, 480);
    app_->system.set_camera_permission(false);
    make_scanner(true);
    // A new layout is only a posted event at first. It is delivered here because the scroll bar
    // has no proper range until the layout has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *scroll = find<QScrollArea>("QrScroll");
    QScrollBar *bar = scroll->verticalScrollBar();
    // Without something to scroll, the status line would be in view from the start and the test
    // would prove nothing.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QLabel *line = find<QLabel>("QrScannerStatus");
    // Maps the status line into the viewport's coordinates and asks for the whole of it, so a line
    // cut off at the edge counts as out of view.
    const auto in_view = [scroll, line] {
        const QRect shown(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
        return scroll->viewport()->rect().contains(shown);
    };
    QVERIFY(!in_view());
    app_->system.answer_camera_permission(false);
    QVERIFY(status().startsWith(QStringLiteral("Доступ к камере запрещён.")));
    // The text changes within the answer, but the scrolling may follow from the event loop, so
    // only the view is polled.
    QTRY_VERIFY(in_view());
}

void TestQrScanner::render_manual_data()
{
    PictureRows::add();
}

void TestQrScanner::render_manual()
{
    PICTURE_ROW(theme, scale);
    // Something under the dim, as the sign-in screen would be.
    auto *below = new QLabel(QStringLiteral("Вход в личный кабинет автошколы"), host_.get());
    below->setGeometry(20, 20, 360, 40);
    // Made after the label, since a later sibling is stacked above earlier ones and the dim has to
    // cover it.
    make_scanner(false);
    QTest::keyClicks(find<QLineEdit>("QrManualEdit"), QStringLiteral("zorvel://login?t=abc"));
    QTest::qWait(50);
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("qr_scanner"), theme, scale));
}

QTEST_MAIN(TestQrScanner)
#include "tst_qr_scanner.moc"
