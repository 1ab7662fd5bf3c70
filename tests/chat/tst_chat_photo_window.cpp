/*
 * Drives the chat window with simulated mouse and key events against a fake school server, to
 * check how photos are attached, shown as thumbnails and opened in the viewer. init() starts the
 * server and builds the window inside a host widget, and cleanup() removes the widgets before the
 * server. The thumbnail tests store messages in the school model, open the chat, call settle() so
 * that the list has its geometry, and press at the point photo_point() gives. Transfers run in the
 * event loop, so their results are waited for with qWaitFor.
 */
#include "api_fixture.h"
#include "chat/chat_photo_view.h"
#include "chat/chat_photos.h"
#include "chat/chat_window.h"
#include "chat/message_list_view.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "ui/kit_widgets.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString PEER = QStringLiteral("u-peer");
const QString PEER_NAME = QStringLiteral("Анна Петрова");

// A landscape scene: sky, a road and a sign, so that a cover crop can be seen.
QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(120, 180, 235));
    // Positions are fractions of the size. At 1200×800 the horizon lies at 800 * 2 / 3 = 533, the
    // road widens from 120 px there to 720 px at the bottom, and the sign is a circle of radius
    // 100 around (240, 400).
    p.fillRect(QRect(0, height * 2 / 3, width, height / 3), QColor(70, 150, 80));
    p.setBrush(QColor(60, 60, 70));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(width * 45 / 100, height * 2 / 3), QPoint(width * 55 / 100, height * 2 / 3),
                            QPoint(width * 80 / 100, height), QPoint(width * 20 / 100, height)}));
    p.setBrush(QColor(230, 60, 50));
    p.drawEllipse(QPoint(width / 5, height / 2), height / 8, height / 8);
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return out;
}

void settle()
{
    // Laying out one widget can post a layout request for another, so a single pass may leave
    // nested widgets with old sizes. Three rounds let such changes work their way through before
    // geometry is read.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestChatPhotoWindow : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void attach_picks_through_the_platform_and_sends();
    void attach_does_nothing_without_a_chat();
    void thumbnail_downloads_and_opens_the_viewer();
    void message_without_photo_downloads_nothing();
    void failed_thumbnail_is_tried_again_on_tap();
    void pictures_data();
    void pictures();

private:
    ChatWindow *make_window();
    QString add_photo_chat();
    // Looked up through window_ at each call, so it still finds the right list after pictures()
    // has replaced the window.
    MessageListView *list() { return window_->conversation_view().list; }
    QPoint photo_point(const QString &id);

    RecordingToasts toasts_;
    // Parent of the chat window, so resetting it deletes the window too.
    std::unique_ptr<QWidget> host_;
    // Not owned here: valid from init() until host_ is reset in cleanup().
    ChatWindow *window_ = nullptr;
    QTemporaryDir dir_;
};

void TestChatPhotoWindow::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school_->model().add_user(QJsonObject{{"id", PEER}, {"fullName", PEER_NAME}, {"role", "teacher"}});
    toasts_.shown.clear();
    host_ = std::make_unique<QWidget>();
    host_->resize(360, 720);
    host_->show();
    window_ = make_window();
    server_->route("GET", "/media/road.png", FakeReply::raw(200, png(scene(1200, 800)), "image/png"));
}

void TestChatPhotoWindow::cleanup()
{
    // The window holds plain pointers to the API client and the clock, so it has to go before
    // stop_api(). Objects that were only marked with deleteLater() are flushed next, for the same
    // reason.
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop_api();
    // Scale and theme are global, so they are put back here, or a picture row could change how the
    // next test is laid out.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

ChatWindow *TestChatPhotoWindow::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [] { return true; };
    auto *window = new ChatWindow(std::move(context), system_.get(), {}, host_.get());
    window->setGeometry(host_->rect());
    window->show();
    return window;
}

// A chat with a photo from the peer (relative address), a text and a photo with a caption.
QString TestChatPhotoWindow::add_photo_chat()
{
    SchoolModel &model = school_->model();
    const QString chat = model.add_chat(QString::fromLatin1(SELF), PEER);
    model.add_message(chat,
                      QJsonObject{{"id", "m1"},
                                  {"senderId", PEER},
                                  {"senderName", PEER_NAME},
                                  {"createdAt", "2027-03-01T07:02:00Z"},
                                  {"text", "Вот схема разворота у автодрома:"}});
    // The address has no leading slash. The server sees a request for /media/road.png, while the
    // cache and the viewer go on using "media/road.png" exactly as the message spells it.
    model.add_message(chat,
                      QJsonObject{{"id", "m2"},
                                  {"senderId", PEER},
                                  {"senderName", PEER_NAME},
                                  {"createdAt", "2027-03-01T07:03:00Z"},
                                  {"text", ""},
                                  {"imageUrl", "media/road.png"}});
    // An explicit null address, unlike m1, which has no imageUrl key at all. Both have to count as
    // a message without a photo.
    model.add_message(chat,
                      QJsonObject{{"id", "m3"},
                                  {"senderId", QString::fromLatin1(SELF)},
                                  {"createdAt", "2027-03-01T07:05:00Z"},
                                  {"text", "Понял, спасибо!"},
                                  {"imageUrl", QJsonValue::Null}});
    return chat;
}

QPoint TestChatPhotoWindow::photo_point(const QString &id)
{
    // In viewport coordinates, which is why the presses go to list()->viewport(). The message
    // needs a photo and a finished layout; otherwise the rect is null and its centre points at
    // nothing useful.
    return list()->photo_in_view(id).center();
}

void TestChatPhotoWindow::attach_picks_through_the_platform_and_sends()
{
    const QString chat = school_->model().add_chat(QString::fromLatin1(SELF), PEER);
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    KitButton *attach = window_->conversation_view().attach;
    QTest::mouseClick(attach, Qt::LeftButton);
    QCOMPARE(system_->file_picks.size(), 1);
    QCOMPARE(system_->file_picks.first().title, QStringLiteral("Выберите фото"));
    QCOMPARE(system_->file_picks.first().patterns, (QStringList{"*.jpg", "*.jpeg", "*.png", "*.webp"}));
    QCOMPARE(system_->file_picks.first().label, QStringLiteral("Изображения"));

    const QString path = dir_.filePath("holiday.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png(scene(600, 400)));
    // QFile buffers its writes, so the file is closed before the picker hands its path to the
    // window.
    file.close();
    system_->choose_file(path);
    // Checked with no event loop in between: the upload has to be marked as running, and the
    // button disabled, before choose_file() returns.
    QVERIFY(window_->photos().uploading());
    QVERIFY(!attach->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return !window_->photos().uploading(); }));
    QVERIFY(attach->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return !server_->requests_to("/chats/" + chat + "/messages").isEmpty(); }));
    // An id starting with "local-" belongs to the echo shown while sending. The wait ends when the
    // server's message has replaced it, still as the only message in the conversation.
    QVERIFY(QTest::qWaitFor([&] {
        const auto &messages = window_->model().conversation().messages();
        return messages.size() == 1 && !messages.first().value("id").toString().startsWith("local-");
    }));
    settle();
    // The photo shows from the prepared bytes: nothing is downloaded for it.
    const QString id = window_->model().conversation().messages().first().value("id").toString();
    QVERIFY(!list()->photo_in_view(id).isNull());
    QVERIFY(server_->requests_to("/uploads/1.jpg").isEmpty());
    // A second answer of the picker that this window did not ask for is not its business.
    system_->choose_file(path);
    QVERIFY(!window_->photos().uploading());
}

void TestChatPhotoWindow::attach_does_nothing_without_a_chat()
{
    window_->open_list();
    // Calls the slot by name, so the click needs neither a visible button nor a mouse position.
    QMetaObject::invokeMethod(window_->conversation_view().attach, "click");
    QVERIFY(system_->file_picks.isEmpty());
}

void TestChatPhotoWindow::thumbnail_downloads_and_opens_the_viewer()
{
    const QString chat = add_photo_chat();
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    ChatPictureCache &pictures = window_->photos().pictures();
    QVERIFY(QTest::qWaitFor([&] { return !pictures.cached("media/road.png").is_null(); }));
    QCOMPARE(server_->requests_to("/media/road.png").size(), 1);
    QVERIFY(server_->requests_to("/media/road.png").first().header("Authorization").isEmpty());
    settle();
    const QRect thumb = list()->photo_in_view("m2");
    QVERIFY(thumb.width() >= UIKit::px(220) || thumb.width() == list()->viewport()->width());
    // The thumbnail keeps the ratio 220:160 whatever its width. Cross-multiplying avoids a rounded
    // division: 220 wide and 160 tall gives 35200 on both sides.
    QCOMPARE(thumb.height() * 220, thumb.width() * 160);

    QSignalSpy pressed(list(), &MessageListView::photo_pressed);
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, photo_point("m2"));
    QCOMPARE(pressed.count(), 1);
    ChatPhotoViewer *viewer = window_->photo_viewer();
    // The viewer is made on the first opening. The same pointer is used for the later openings
    // below, so closing has to hide the viewer and not delete it.
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->image_url(), QStringLiteral("media/road.png"));
    QCOMPARE(viewer->picture().size(), QSize(1200, 800));
    QCOMPARE(viewer->close_button()->toolTip(), QStringLiteral("Закрыть фото"));
    // Any press on the dim or the picture closes it; so does the close button, and Escape.
    QTest::mousePress(viewer, Qt::LeftButton, {}, viewer->rect().center());
    QVERIFY(!viewer->isVisible());
    // Closing also lets go of the full-size picture.
    QVERIFY(viewer->picture().isNull());
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, photo_point("m2"));
    QTest::mouseClick(viewer->close_button(), Qt::LeftButton);
    QVERIFY(!viewer->isVisible());
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, photo_point("m2"));
    QTest::keyClick(viewer, Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());
    // Closing the window closes the viewer too.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, photo_point("m2"));
    window_->close();
    QVERIFY(!viewer->isVisible());
    // Four openings and one thumbnail were all served by a single download.
    QCOMPARE(server_->requests_to("/media/road.png").size(), 1);
}

void TestChatPhotoWindow::message_without_photo_downloads_nothing()
{
    const QString chat = add_photo_chat();
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    QVERIFY(list()->photo_in_view("m3").isNull());
    QVERIFY(list()->photo_in_view("m1").isNull());
    QVERIFY(QTest::qWaitFor([&] { return !window_->photos().pictures().cached("media/road.png").is_null(); }));
    // Counted only after m2's picture has arrived, so a stray download for m1 or m3 has had its
    // chance to start. Chat requests are left out, which leaves the one for road.png.
    int downloads = 0;
    for (const RecordedRequest &request : server_->requests())
        downloads += request.path().startsWith(QLatin1String("/chats")) ? 0 : 1;
    QCOMPARE(downloads, 1);
}

void TestChatPhotoWindow::failed_thumbnail_is_tried_again_on_tap()
{
    // The first answer is a 200 with a PNG signature and a broken body, so it is decoding that
    // fails, not the request. The second answer is a whole picture.
    server_->route_sequence("GET", "/media/road.png",
                            {FakeReply::raw(200, QByteArray("\x89PNG\r\n\x1A\nbroken"), "image/png"),
                             FakeReply::raw(200, png(scene(300, 200)), "image/png")});
    const QString chat = add_photo_chat();
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    ChatPictureCache &pictures = window_->photos().pictures();
    QVERIFY(QTest::qWaitFor([&] { return pictures.has_failed("media/road.png"); }));
    settle();
    // Painting asks for pictures, so a forced paint shows that a failed address is not fetched
    // again without a tap.
    list()->repaint();
    QCOMPARE(server_->requests_to("/media/road.png").size(), 1);
    // A tap on the empty thumbnail downloads again instead of opening an empty viewer.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, photo_point("m2"));
    QVERIFY(!window_->photo_viewer());
    QVERIFY(QTest::qWaitFor([&] { return !pictures.cached("media/road.png").is_null(); }));
    QCOMPARE(server_->requests_to("/media/road.png").size(), 2);
}

void TestChatPhotoWindow::pictures_data()
{
    PictureRows::add();
}

// A conversation with a photo between texts, and the viewer over it, at 360 and 400 px.
void TestChatPhotoWindow::pictures()
{
    PICTURE_ROW(theme, scale);
    // init() built its window before the row was read, so a new one is made under the row's theme
    // and scale. Deleting the old one also takes it out of host_.
    delete window_;
    window_ = make_window();
    const QString chat = add_photo_chat();
    // And an own photo whose download fails: its place shows the arrow that tries again.
    school_->model().add_message(chat,
                                 QJsonObject{{"id", "m4"},
                                             {"senderId", QString::fromLatin1(SELF)},
                                             {"createdAt", "2027-03-01T07:06:00Z"},
                                             {"text", "А вот мой маршрут"},
                                             {"imageUrl", "/media/missing.png"}});
    for (int width : {360, 400}) {
        host_->resize(width, 760);
        // host_ has no layout, so the window does not follow its size by itself.
        window_->setGeometry(host_->rect());
        QCoro::waitFor(window_->model().open_chat(chat));
        QVERIFY(QTest::qWaitFor([&] { return !window_->photos().pictures().cached("media/road.png").is_null(); }));
        // Both downloads must have ended, one well and one badly, or the saved picture would
        // depend on timing.
        QVERIFY(QTest::qWaitFor([&] { return window_->photos().pictures().has_failed("/media/missing.png"); }));
        settle();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_photo_%1").arg(width), theme, scale));
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, photo_point("m2"));
        settle();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_photo_viewer_%1").arg(width), theme, scale));
        // Closed so that the next width is first saved without the viewer on top.
        window_->photo_viewer()->close_photo();
    }
}

QTEST_MAIN(TestChatPhotoWindow)
#include "tst_chat_photo_window.moc"
