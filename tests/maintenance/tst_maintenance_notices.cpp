/*
 * Checks the two small maintenance notices: a sign-in card that follows the nightly window from
 * 23:00 to 01:00 Moscow time, and a banner that shows when told to. The card is attached to an
 * owner widget and placed among the window's layers; a one-second tick or a press on its retry
 * button makes it read the clock again. The banner has no timetable here and depends on
 * show_banner() and hide_banner() once it is in a layer host. Both must let taps outside their own
 * area reach the screen below.
 */
#include "layer_fixture.h"
#include "maintenance/login_maintenance_notice.h"
#include "maintenance/maintenance_banner.h"
#include "maintenance/maintenance_clock.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimeZone>

namespace {

QDateTime moscow(int hour, int minute, int second = 0)
{
    // A fixed offset of three hours keeps the tests independent of the machine's time zone. The
    // date is the same for every call, so moscow(0, 30) is earlier than moscow(23, 30); that is
    // fine because the window is judged by the time of day.
    return QDateTime(QDate(2024, 3, 10), QTime(hour, minute, second), QTimeZone(3 * 3600));
}

// A sign-in notice on the fixture's window, the clock standing at the given Moscow time.
struct NoticeFixture {
    LayerWindow w;
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    // A QPointer because the notice is deleted along with its owner, and a test has to see it turn
    // null.
    QPointer<LoginMaintenanceNotice> notice;

    explicit NoticeFixture(const QDateTime &at)
    {
        // Set before attach(), so the first state of the card already belongs to the given time.
        w.clock.set_utc(at);
        notice = LoginMaintenanceNotice::attach(owner.get(), *w.host, w.clock);
        w.settle();
    }
    QPushButton *retry() const { return notice->findChild<QPushButton *>(QStringLiteral("LoginMaintenanceRetry")); }
};

} // namespace

class TestMaintenanceNotices : public QObject {
    Q_OBJECT
private slots:
    void notice_follows_the_window_on_its_tick_data();
    void notice_follows_the_window_on_its_tick();
    void notice_texts();
    void retry_emits_once_per_press_and_refreshes();
    void notice_passes_taps_outside_its_card();
    void notice_goes_with_its_owner();
    void notice_static_rule_and_time_left();
    void banner_is_hidden_until_asked();
    void banner_back_and_touches();
};

void TestMaintenanceNotices::notice_follows_the_window_on_its_tick_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("shown_at_start");
    QTest::addColumn<QString>("countdown_at_start");
    QTest::addColumn<bool>("shown_after_a_second");
    QTest::addColumn<QString>("countdown_after_a_second");

    // The countdown is in minutes and seconds without hours: a full window is 7200 s, shown as
    // 120:00. While the card has not been shown yet the text is empty.
    QTest::newRow("opens at 23:00") << moscow(22, 59, 59) << false << QString() << true
                                    << QStringLiteral("До конца работ: 120:00");
    QTest::newRow("23:30") << moscow(23, 30) << true << QStringLiteral("До конца работ: 90:00") << true
                           << QStringLiteral("До конца работ: 89:59");
    // The count runs through midnight without a jump: from 23:59:59 to 01:00 is 3601 s, shown as
    // 60:01.
    QTest::newRow("over midnight") << moscow(23, 59, 59) << true << QStringLiteral("До конца работ: 60:01") << true
                                   << QStringLiteral("До конца работ: 60:00");
    // At 01:00 the card is hidden and its text is left alone, so the last countdown, 00:01, is
    // still what countdown_text() returns.
    QTest::newRow("closes at 01:00") << moscow(0, 59, 59) << true << QStringLiteral("До конца работ: 00:01") << false
                                     << QStringLiteral("До конца работ: 00:01");
    QTest::newRow("daytime") << moscow(12, 0) << false << QString() << false << QString();
}

void TestMaintenanceNotices::notice_follows_the_window_on_its_tick()
{
    QFETCH(QDateTime, start);
    QFETCH(bool, shown_at_start);
    QFETCH(QString, countdown_at_start);
    QFETCH(bool, shown_after_a_second);
    QFETCH(QString, countdown_after_a_second);
    NoticeFixture f(start);
    QVERIFY(f.notice);
    QCOMPARE(f.notice->card_shown(), shown_at_start);
    QCOMPARE(f.notice->countdown_text(), countdown_at_start);
    f.w.run_ms(1000);
    QCOMPARE(f.notice->card_shown(), shown_after_a_second);
    QCOMPARE(f.notice->countdown_text(), countdown_after_a_second);
    // The layer itself takes nothing outside the card.
    QCOMPARE(f.notice->input_region().isEmpty(), !shown_after_a_second);
}

void TestMaintenanceNotices::notice_texts()
{
    NoticeFixture f(moscow(23, 30));
    // The order places the notice among the layers: 60 is below the banner's 190 and the full
    // overlay's 200.
    QCOMPARE(f.notice->order(), 60);
    QCOMPARE(f.notice->objectName(), QStringLiteral("LoginMaintenanceNotice"));
    const auto text = [&](const char *name) {
        return f.notice->findChild<QLabel *>(QString::fromLatin1(name))->text();
    };
    QCOMPARE(text("LoginMaintenanceTitle"), QStringLiteral("Технические работы · 23:00–01:00"));
    QCOMPARE(text("LoginMaintenanceHint"),
             QStringLiteral("Сейчас сервис обновляется: вход и запись могут быть недоступны. "
                            "Попробуйте войти чуть позже."));
    QCOMPARE(f.retry()->text(), QStringLiteral("Повторить"));
    QVERIFY(f.retry()->minimumHeight() >= UIKit::px(40));
    // Along the top, 12 px from the top edge.
    auto *card = f.notice->findChild<QWidget *>(QStringLiteral("LoginMaintenanceCard"));
    QCOMPARE(card->mapTo(f.w.window.get(), QPoint(0, 0)).y(), UIKit::px(12));
}

void TestMaintenanceNotices::retry_emits_once_per_press_and_refreshes()
{
    NoticeFixture f(moscow(23, 30));
    QSignalSpy retry(f.notice.data(), &LoginMaintenanceNotice::retry_requested);
    // The tap goes through the window at the button's centre, so it also proves that the layer
    // accepts input over its card.
    f.w.tap(f.w.centre_of(f.retry()));
    QCOMPARE(retry.count(), 1);
    QVERIFY(f.notice->card_shown());
    // A press refreshes at once, without waiting for the tick (moving the clock fires none).
    f.w.clock.set_utc(moscow(23, 30, 1));
    f.w.tap(f.w.centre_of(f.retry()));
    QCOMPARE(retry.count(), 2);
    QCOMPARE(f.notice->countdown_text(), QStringLiteral("До конца работ: 89:59"));
    QVERIFY(f.notice->card_shown());
}

void TestMaintenanceNotices::notice_passes_taps_outside_its_card()
{
    NoticeFixture f(moscow(23, 30));
    QSignalSpy low(f.w.low_button, &QPushButton::clicked);
    // The low button lies under the notice's layer but outside its card, so the click has to pass
    // through while the card is shown.
    f.w.tap(f.w.centre_of(f.w.low_button));
    QCOMPARE(low.count(), 1);
}

void TestMaintenanceNotices::notice_goes_with_its_owner()
{
    NoticeFixture f(moscow(23, 30));
    QVERIFY(f.w.host->layers().contains(f.notice.data()));
    f.owner.reset();
    // The notice leaves the host's list as soon as the owner dies, but the object itself is
    // deleted later. Hence the QPointer is tested only after settle().
    QVERIFY(!f.w.host->layers().contains(f.notice.data()));
    f.w.settle();
    QVERIFY(!f.notice);
    // Without an owner there is nothing to tie the notice's life to, so attach() returns null.
    QVERIFY(!LoginMaintenanceNotice::attach(nullptr, *f.w.host, f.w.clock));
}

void TestMaintenanceNotices::notice_static_rule_and_time_left()
{
    NoticeFixture f(moscow(0, 30));
    QVERIFY(f.notice->is_visible_now());
    QCOMPARE(f.notice->seconds_left(), 1800);
    // The static form takes Unix seconds and needs no notice. The window includes its start and
    // excludes its end: 23:00 is inside, 01:00 is not.
    QVERIFY(LoginMaintenanceNotice::is_visible_now(double(moscow(23, 0).toSecsSinceEpoch())));
    QVERIFY(!LoginMaintenanceNotice::is_visible_now(double(moscow(1, 0).toSecsSinceEpoch())));
    f.w.clock.set_utc(moscow(9, 0));
    // No tick has run since the clock was moved, so these calls read the clock themselves and do
    // not report the card's last state. Outside the window the time left is 0, not a negative
    // number.
    QVERIFY(!f.notice->is_visible_now());
    QCOMPARE(f.notice->seconds_left(), 0);
}

void TestMaintenanceNotices::banner_is_hidden_until_asked()
{
    LayerWindow w;
    auto *loose = new MaintenanceBanner;
    // Outside a window's layers it cannot show.
    loose->show_banner();
    QVERIFY(loose->isHidden());
    // It was not handed to a host and has no parent, so the test deletes it.
    delete loose;

    auto *banner = new MaintenanceBanner;
    w.host->add_layer(banner);
    w.settle();
    QCOMPARE(banner->order(), 190);
    QCOMPARE(banner->objectName(), QStringLiteral("MaintenanceBanner"));
    // Adding a layer to the host must not make the banner appear.
    QVERIFY(banner->isHidden());
    QCOMPARE(banner->banner_text(), QStringLiteral("Технические работы · 23:00–01:00"));
    QCOMPARE(banner->back_text(), QStringLiteral("Назад"));
    auto *gear = banner->findChild<MaintenanceGear *>(QStringLiteral("MaintenanceBannerGear"));
    QCOMPARE(gear->teeth(), 8);
    QCOMPARE(gear->gear_color(), MaintenanceBanner::INFO_COLOR);
    QCOMPARE(gear->hub_color(), MaintenanceBanner::BG_COLOR);
    banner->show_banner();
    QVERIFY(banner->isVisible());
    banner->hide_banner();
    QVERIFY(banner->isHidden());
    // A plain setVisible(true), such as a host may call on its layers, must not bring back a
    // banner that was hidden.
    banner->setVisible(true);
    QVERIFY(banner->isHidden());
}

void TestMaintenanceNotices::banner_back_and_touches()
{
    LayerWindow w;
    auto *banner = new MaintenanceBanner;
    w.host->add_layer(banner);
    banner->show_banner();
    w.settle();
    QSignalSpy back(banner, &MaintenanceBanner::back_requested);
    QSignalSpy low(w.low_button, &QPushButton::clicked);
    auto *button = banner->findChild<QPushButton *>(QStringLiteral("MaintenanceBannerBack"));
    QCOMPARE(button->focusPolicy(), Qt::TabFocus); // a tap leaves the keys where they are
    w.tap(w.centre_of(button));
    QCOMPARE(back.count(), 1);
    // Below the strip every touch reaches the screen.
    w.tap(w.centre_of(w.low_button));
    QCOMPARE(low.count(), 1);
    auto *panel = banner->findChild<QWidget *>(QStringLiteral("MaintenanceBannerPanel"));
    // Maps the panel's bottom edge to window coordinates: the strip may reach down to 66 scaled
    // pixels at most, which leaves the rest of the screen to touches.
    QVERIFY(panel->mapTo(w.window.get(), QPoint(0, panel->height())).y() <= UIKit::px(66));
}

QTEST_MAIN(TestMaintenanceNotices)
#include "tst_maintenance_notices.moc"
