/*
 * Fills QrShowScreen from JSON records and checks its labels, its QR picture, the text it copies
 * and the toasts it raises. Each test starts from a fresh clock, fake system and host widget,
 * makes a screen on the host and hands it a record, which is what brings the screen into view.
 * Pictures are checked by decoding them again, so a test can tell which source a code came from.
 * Time moves only when a test advances the clock, and this decides when a copied secret leaves the
 * clipboard.
 */
#include "fake_system_services.h"
#include "picture_rows.h"
#include "platform/qr_codec.h"
#include "qr/qr_show.h"
#include "recording_toasts.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "test_clock.h"
#include "ui/ui_kit.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

const QString kLink = QStringLiteral("zorvel://login?t=QRTOKEN");

// Gives a real, readable code in the form of the pngBase64 field: a 200 pixel picture written as
// PNG into memory, then as Base64 text.
QString png_base64_of(const QString &text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QrCodec::encode(text, 200).save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Malformed JSON gives an empty object here, not an error. The screen stays hidden for an empty
// record, so a typo in a literal shows up as a screen that never appears.
QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestQrShow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void empty_record_leaves_the_screen_hidden();
    void shows_a_flat_record();
    void nested_record_names_the_user();
    void qr_made_on_the_device_reads_back();
    void server_png_when_there_is_no_payload_data();
    void server_png_when_there_is_no_payload();
    void expiry_follows_the_device_zone();
    void copy_and_share();
    void nothing_to_copy();
    void copied_password_leaves_the_clipboard_after_a_minute();
    void close_and_escape();
    void render_data();
    void render();

private:
    QrShowScreen *make_screen();
    // Returns one match from the whole host. While two screens live there, a lookup by name may
    // reach the older one, so such a test has to search below the screen it means.
    template <typename W>
    W *find(const char *name) const
    {
        W *widget = host_->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }
    void click(const char *name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }

    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSystemServices> system_;
    // Held by value and kept from test to test, unlike its neighbours, so init() has to empty it.
    RecordingToasts toasts_;
    std::unique_ptr<QWidget> host_;
};

void TestQrShow::init()
{
    clock_ = std::make_unique<TestClock>();
    // A winter instant, 75 minutes before the 10:15 UTC expiry that several records carry.
    clock_->set_utc(QDateTime(QDate(2026, 11, 27), QTime(9, 0), Qt::UTC));
    system_ = std::make_unique<FakeSystemServices>();
    toasts_.shown.clear();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 900);
    host_->show();
}

void TestQrShow::cleanup()
{
    // The host goes first, taking its screens with it, because they were given the clock and the
    // system that are released below.
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    system_.reset();
    clock_.reset();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    qunsetenv("TZ");
}

QrShowScreen *TestQrShow::make_screen()
{
    // Added as a child, it covers its host by itself, and follows it.
    return new QrShowScreen({*clock_, *system_, toasts_}, host_.get());
}

void TestQrShow::empty_record_leaves_the_screen_hidden()
{
    QrShowScreen *screen = make_screen();
    QCOMPARE(screen->geometry(), host_->rect());
    // Swapping 400x900 to 900x400 changes both sides, so the screen has to follow in width and in
    // height.
    host_->resize(host_->height(), host_->width());
    QCOMPARE(screen->geometry(), host_->rect());
    QVERIFY(screen->isHidden());
    screen->show_credentials({});
    QVERIFY(screen->isHidden());
    // Callers reach it by name.
    QVERIFY(QMetaObject::invokeMethod(screen, "show_credentials", Q_ARG(QJsonObject, record(R"({"login":"a"})"))));
    // A call by name within one thread runs at once, so the result can be checked without waiting.
    QVERIFY(screen->isVisible());
}

void TestQrShow::shows_a_flat_record()
{
    QrShowScreen *screen = make_screen();
    screen->show_credentials(record(R"({"login":"ivanov","password":"s3cret","fullName":"Иван"})"));
    QCOMPARE(text("QrShowTitle"), QStringLiteral("Данные для входа"));
    QCOMPARE(text("QrShowLogin"), QStringLiteral("ivanov"));
    QCOMPARE(text("QrShowPassword"), QStringLiteral("s3cret"));
    // A missing value shows a dash in its row, while the expiry and source lines below are left
    // empty.
    QCOMPARE(text("QrShowOtp"), QStringLiteral("—"));
    QCOMPARE(text("QrShowPayload"), QStringLiteral("—"));
    QCOMPARE(text("QrShowExpiry"), QString());
    QCOMPARE(text("QrShowSource"), QString());
    QVERIFY(screen->qr_image().isNull());
    // Only the fields that are present are listed; the dashes on the screen do not get into the
    // copied text.
    QCOMPARE(screen->copy_text(), QStringLiteral("Логин: ivanov\nПароль: s3cret"));
}

void TestQrShow::nested_record_names_the_user()
{
    QrShowScreen *screen = make_screen();
    // The same fields may come one level down, with the name under "user" and the rest under
    // "credentials".
    screen->show_credentials(
        record(R"({"user":{"fullName":"Пётр Петров"},"credentials":{"login":"petrov","otp":"123456"}})"));
    QCOMPARE(text("QrShowTitle"), QStringLiteral("Данные для входа: Пётр Петров"));
    QCOMPARE(text("QrShowLogin"), QStringLiteral("petrov"));
    QCOMPARE(text("QrShowOtp"), QStringLiteral("123456"));
    // A second record refills everything.
    screen->show_credentials(record(R"({"login":"second"})"));
    // Neither the name nor the code of the first record may remain when the second one lacks them.
    QCOMPARE(text("QrShowTitle"), QStringLiteral("Данные для входа"));
    QCOMPARE(text("QrShowOtp"), QStringLiteral("—"));
}

void TestQrShow::qr_made_on_the_device_reads_back()
{
    QrShowScreen *screen = make_screen();
    // The device's picture wins over the server's.
    QJsonObject data{{"qrPayload", kLink}, {"pngBase64", png_base64_of(QStringLiteral("server"))}};
    screen->show_credentials(data);
    QCOMPARE(text("QrShowSource"), QStringLiteral("QR сформирован на устройстве"));
    const QImage image = screen->qr_image();
    QCOMPARE(image.size(), QSize(QrShowScreen::QR_SIZE, QrShowScreen::QR_SIZE));
    QCOMPARE(QrCodec::decode(image).text, kLink);
    // As the screen shows it, scaled into its box, it still reads.
    QCOMPARE(QrCodec::decode(find<QWidget>("QrShowPicture")->grab().toImage()).text, kLink);
    QCOMPARE(screen->copy_text(), QStringLiteral("QR: ") + kLink);
}

void TestQrShow::server_png_when_there_is_no_payload_data()
{
    // clang-format off
    QTest::addColumn<QString>("png");
    // Empty means the field is left out of the record, "null" that it is sent as JSON null. Both
    // have to lead to the server's picture.
    QTest::addColumn<QString>("payload_field");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("picture");
    const QString png = png_base64_of(QStringLiteral("from-server"));
    QTest::newRow("plain") << png << "" << "QR получен с сервера" << true;
    QTest::newRow("data URL") << "data:image/png;base64," + png << "" << "QR получен с сервера" << true;
    QTest::newRow("null payload") << png << "null" << "QR получен с сервера" << true;
    // Valid Base64, but the bytes inside are no picture, so the failure comes one step later than
    // in the next row.
    QTest::newRow("not a PNG") << QString::fromLatin1(QByteArray("plain text").toBase64()) << "" << "QR-картинку не удалось прочитать" << false;
    // No character here belongs to the Base64 alphabet. Something was sent all the same, so the
    // screen reports an unreadable picture, whereas the empty string in the last row gives no
    // message at all.
    QTest::newRow("not Base64") << "%%%" << "" << "QR-картинку не удалось прочитать" << false;
    QTest::newRow("neither") << "" << "" << "" << false;
    // clang-format on
}

void TestQrShow::server_png_when_there_is_no_payload()
{
    QFETCH(QString, png);
    QFETCH(QString, payload_field);
    QrShowScreen *screen = make_screen();
    QJsonObject data{{"login", "x"}, {"pngBase64", png}};
    if (payload_field == QLatin1String("null"))
        data.insert("qrPayload", QJsonValue::Null);
    screen->show_credentials(data);
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(text("QrShowSource"), "source");
    QTEST(!screen->qr_image().isNull(), "picture");
    if (!screen->qr_image().isNull())
        QCOMPARE(QrCodec::decode(screen->qr_image()).text, QStringLiteral("from-server"));
    // A picture from the server adds no QR line to the copied text, even when it can be read.
    QVERIFY(!screen->copy_text().contains(QStringLiteral("QR:")));
}

void TestQrShow::expiry_follows_the_device_zone()
{
    // The device's zone is the process's; the expiry is shown by the zone's rules at the
    // expiry itself, not at the clock's instant (a winter clock here, in both zones with
    // daylight saving).
    struct Case {
        const char *zone;
        const char *expiry;
        const char *shown;
    };
    // Berlin shows the point of the summer rows: 10:00 UTC in July is 12:00 there at two hours
    // ahead, while the offset of the November clock, one hour, would give 11:00. New York likewise
    // gives 06:00 by summer time and 05:00 by winter time.
    for (const Case &row : {Case{"Europe/Moscow", "2026-11-27T10:15:00Z", "27.11.2026 13:15"},
                            Case{"UTC", "2026-11-27T10:15:00Z", "27.11.2026 10:15"},
                            Case{"Europe/Berlin", "2027-07-01T10:00:00Z", "01.07.2027 12:00"},
                            Case{"America/New_York", "2027-07-01T10:00:00Z", "01.07.2027 06:00"}}) {
        qputenv("TZ", row.zone);
        // The C library keeps the zone it has read, so it has to be told that TZ changed.
        tzset();
        QrShowScreen *screen = make_screen();
        const QByteArray json = QByteArray(R"({"otp":"1","otpExpiresAt":")") + row.expiry + "\"}";
        screen->show_credentials(record(json.constData()));
        QCOMPARE(text("QrShowExpiry"), QStringLiteral("Код действует до: %1").arg(QString::fromLatin1(row.shown)));
        // Deleted at once: a screen left from the previous zone would still be on the host, and
        // text() could read its expiry instead.
        delete screen;
    }
}

void TestQrShow::copy_and_share()
{
    QrShowScreen *screen = make_screen();
    screen->show_credentials(record(R"({"login":"a","otp":"123456"})"));
    click("QrCopyButton");
    QCOMPARE(system_->clipboard_text(), QStringLiteral("Логин: a\nКод: 123456"));
    click("QrShareButton");
    // Sharing goes through the clipboard as well, so the second click is a second write.
    QCOMPARE(system_->clipboard_writes.size(), 2);
    QCOMPARE(toasts_.texts(),
             (QStringList{QStringLiteral("Данные скопированы в буфер обмена"),
                          QStringLiteral("Данные скопированы — вставьте их в мессенджер")}));
    // A one-time code lets someone in as a password does: it leaves the clipboard too.
    QVERIFY(clock_->pending_timers() > 0);
    // The clock has not moved between the two clicks, so a single step of a minute covers both
    // copies.
    clock_->advance(60000);
    QCOMPARE(system_->clipboard_text(), QString());

    // A login alone is no secret: nothing to take back later.
    QrShowScreen *plain = make_screen();
    plain->show_credentials(record(R"({"login":"b"})"));
    // The first screen is still on the host with a button of the same name, so this one is looked
    // up below its own screen.
    QTest::mouseClick(plain->findChild<QPushButton *>("QrCopyButton"), Qt::LeftButton);
    QCOMPARE(system_->clipboard_text(), QStringLiteral("Логин: b"));
    // The earlier timers have run out, and copying a login alone must not have started a new one.
    QCOMPARE(clock_->pending_timers(), 0);
}

void TestQrShow::nothing_to_copy()
{
    QrShowScreen *screen = make_screen();
    // An expiry without a code is shown on the screen but is nothing to copy.
    screen->show_credentials(record(R"({"otpExpiresAt":"2026-11-27T10:15:00Z"})"));
    click("QrCopyButton");
    click("QrShareButton");
    // Nothing may be written, not even an empty text, or the user would lose what the clipboard
    // held before.
    QVERIFY(system_->clipboard_writes.isEmpty());
    QCOMPARE(toasts_.texts(), (QStringList{QStringLiteral("Нечего копировать"), QStringLiteral("Нечего отправить")}));
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Error);
}

void TestQrShow::copied_password_leaves_the_clipboard_after_a_minute()
{
    const QString copied = QStringLiteral("Логин: a\nПароль: p4ss");
    // Left alone: cleared after 60 s, even with the screen closed meanwhile.
    QPointer<QrShowScreen> screen = make_screen();
    screen->show_credentials(record(R"({"login":"a","password":"p4ss"})"));
    click("QrCopyButton");
    click("QrCloseButton");
    // The screen is really deleted before the time is up, so the clearing cannot depend on it
    // being alive.
    QTRY_VERIFY(!screen);
    // At 59,999 ms the text is still there; one more millisecond has to remove it.
    clock_->advance(QrShowScreen::CLIPBOARD_CLEAR_MS - 1);
    QCOMPARE(system_->clipboard_text(), copied);
    clock_->advance(1);
    QCOMPARE(system_->clipboard_text(), QString());

    // Something else copied since: left as it is.
    screen = make_screen();
    screen->show_credentials(record(R"({"login":"a","password":"p4ss"})"));
    click("QrCopyButton");
    system_->set_clipboard_text(QStringLiteral("адрес школы"));
    // The timer still runs out, but the clipboard no longer holds what the screen put there, so
    // the newer text stays.
    clock_->advance(QrShowScreen::CLIPBOARD_CLEAR_MS);
    QCOMPARE(system_->clipboard_text(), QStringLiteral("адрес школы"));
    QCOMPARE(clock_->pending_timers(), 0);
}

void TestQrShow::close_and_escape()
{
    for (bool escape : {false, true}) {
        QPointer<QrShowScreen> screen = make_screen();
        screen->show_credentials(record(R"({"login":"a"})"));
        // In the second round the key sent is Alt+Left, the usual Back shortcut, and it has to end
        // the same way as the button.
        QSignalSpy closed(screen.data(), &QrShowScreen::closed);
        if (escape)
            QTest::keyClick(screen.data(), Qt::Key_Left, Qt::AltModifier);
        else
            click("QrCloseButton");
        QCOMPARE(closed.size(), 1);
        // Hidden within the same call, although the deletion itself comes later from the event
        // loop.
        QVERIFY(screen->isHidden());
        QTRY_VERIFY(!screen);
    }
}

void TestQrShow::render_data()
{
    PictureRows::add();
}

void TestQrShow::render()
{
    PICTURE_ROW(theme, scale);
    // The record below fills the name, login, password, code, expiry and QR picture together, so
    // the host is made taller than the 900 pixels of init().
    host_->resize(400, 1100);
    QrShowScreen *screen = make_screen();
    screen->show_credentials(record(R"({"user":{"fullName":"Анна Смирнова"},"credentials":{"login":"a.smirnova",
        "password":"Kx7-pQ2m","otp":"482913","otpExpiresAt":"2026-11-27T10:15:00Z",
        "qrPayload":"zorvel://login?t=8f3a2c91d4"}})"));
    // Lets pending layout and paint events run before the picture is taken.
    QTest::qWait(50);
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("qr_show"), theme, scale));
}

QTEST_MAIN(TestQrShow)
#include "tst_qr_show.moc"
