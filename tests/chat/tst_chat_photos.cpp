/*
 * Checks the photo path below the widgets: turning a file into a JPEG that fits a limit, caching
 * downloaded pictures, and uploading a photo and sending its address. The helpers at the top build
 * images and damaged files in memory, so that each refusal can be traced to one cause. Preparing
 * is tested by plain calls, while the cache and the upload run against the fake server. For
 * uploads, make_window() gives the conversation model, make_photos() ties a ChatPhotos to it, and
 * open_chat() clears the request log so that a test sees only its own traffic.
 */
#include "api_fixture.h"
#include "chat/chat_format.h"
#include "chat/chat_photos.h"
#include "chat/chat_picture_cache.h"
#include "chat/chat_window_model.h"
#include "platform/photo_image.h"
#include "recording_toasts.h"
#include "services/chat_client.h"
#include "temp_data_folder.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A picture that JPEG cannot squeeze much: every pixel its own colour, from a fixed seed.
QImage noise(int width, int height, quint32 seed = 7)
{
    // The fixed seed gives the same pixels on each run, so the encoded sizes and attempt counts
    // that depend on them repeat. Format_RGB32 stores one QRgb per pixel, which allows the cast
    // below, and expects the top byte to be 0xff.
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// A smooth picture that compresses well.
QImage gradient(int width, int height)
{
    // Red runs from 0 at the left edge to 255 at the right, green likewise from top to bottom. For
    // a width of 2001, column 1000 gets 1000 * 255 / 2000 = 127. The std::max keeps a picture one
    // pixel wide or high from dividing by zero.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 90));
    return image;
}

// A quality of -1 leaves the choice to the format's handler. If Qt has no writer for the format,
// the result is empty; WebP in particular comes from a separate image plugin, and its row in
// prepare_sizes_data() needs it.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

QSize jpeg_size(const QByteArray &bytes)
{
    // Decodes the bytes instead of trusting reported numbers. Bytes that are not a JPEG give a
    // null image, so the size is 0×0 and the comparison fails.
    return QImage::fromData(bytes, "jpeg").size();
}

// The checksum that PNG chunks carry, worked out bit by bit. The term 0u - (crc & 1u) is all ones
// when the lowest bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        // char may be signed: without the cast a byte such as 0x89 would be widened with ones and
        // spoil the upper bits.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A well-formed PNG whose header declares a picture of width × height over a 1×1 body: only
// the declared size can refuse it.
QByteArray png_header_claiming(quint32 width, quint32 height)
{
    QByteArray png = encoded(QImage(1, 1, QImage::Format_RGB32), "png");
    // IHDR's width and height sit right after the signature, the length and the chunk type;
    // its checksum covers the type and the 13 data bytes.
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the highest byte first, so i = 0 takes the top eight bits. 40000
        // is 0x9C40 and is written as 00 00 9C 40. The width starts at 8 + 4 + 4 = 16 and the
        // height four bytes later.
        png[16 + i] = char((width >> (24 - 8 * i)) & 0xff);
        png[20 + i] = char((height >> (24 - 8 * i)) & 0xff);
    }
    // Four type bytes and 13 data bytes make 17, starting at 12, so the checksum itself sits at
    // 29. With the old checksum left in place a decoder could refuse the file as damaged, and the
    // declared size would never be put to the test.
    const quint32 crc = crc32(png.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    return png;
}

// Qt writes no GIF: a 1×1 one by hand.
QByteArray gif_bytes()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                      43);
}

} // namespace

// Lets a FakeReply be a column of test data, as upload_failures_data() uses it.
Q_DECLARE_METATYPE(FakeReply)

class TestChatPhotos : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // preparing
    void detect_format_data();
    void detect_format();
    void prepare_sizes_data();
    void prepare_sizes();
    void prepare_shrinks_through_the_steps();
    void prepare_limit_is_inclusive();
    void prepare_that_cannot_fit();
    void prepare_refuses_data();
    void prepare_refuses();
    void fitted_size_data();
    void fitted_size();
    void lanczos_keeps_flat_colour_and_drops_alpha();
    void names_data();
    void names();
    void size_texts_data();
    void size_texts();
    void payload_keeps_every_byte();

    // the picture cache
    void cache_evicts_the_first_stored();
    void download_once_per_address_without_token();
    void bad_downloads_data();
    void bad_downloads();
    void failed_download_waits_for_retry();

    // uploading and sending
    void upload_then_rest_send();
    void upload_then_socket_send();
    void upload_failures_data();
    void upload_failures();
    void file_failures_data();
    void file_failures();
    void upload_for_a_chat_left_sends_nothing();
    void photo_error_table_data();
    void photo_error_table();

private:
    std::unique_ptr<ChatWindowModel> make_window();
    std::unique_ptr<ChatPhotos> make_photos(ChatWindowModel &window);
    QString write_file(const QString &name, const QByteArray &bytes);
    QString open_chat(ChatWindowModel &window);
    SchoolModel &school() { return school_->model(); }

    RecordingToasts toasts_;
    // Built on the fixture's config, clock and API client, so cleanup() drops it before
    // stop_api().
    std::unique_ptr<ChatClient> chat_;
    QTemporaryDir dir_;
    // The answer of the client's logged-in check. It is false by default, which keeps sending on
    // REST; the socket test turns it on.
    bool socket_ = false;
};

void TestChatPhotos::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school().add_user(QJsonObject{{"id", "u-peer"}, {"fullName", "Анна Петрова"}, {"role", "teacher"}});
    toasts_.shown.clear();
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder_.get());
    socket_ = false;
    // The lambda reads socket_ when it is called, so a test can change the answer after init()
    // without building a new client.
    chat_->set_logged_in_check([this] { return socket_; });
}

void TestChatPhotos::cleanup()
{
    chat_.reset();
    stop_api();
}

std::unique_ptr<ChatWindowModel> TestChatPhotos::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.chat = chat_.get();
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [] { return true; };
    return std::make_unique<ChatWindowModel>(std::move(context));
}

// The result works on the given window model, so the model must outlive it. The tests declare the
// window first and the photos second, and locals are destroyed in reverse order.
std::unique_ptr<ChatPhotos> TestChatPhotos::make_photos(ChatWindowModel &window)
{
    ChatPhotoContext context;
    context.api = api_.get();
    context.chat = chat_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [] { return true; };
    // Asked for through a function, so relative addresses are completed with the address of the
    // server that runs for this test.
    context.base_url = [this] { return server_->base_url(); };
    return std::make_unique<ChatPhotos>(window, std::move(context));
}

QString TestChatPhotos::write_file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    // An empty path reports a failed or short write. Writing no bytes to a new file returns 0,
    // which equals the size, so an empty file counts as a success; file_failures() needs one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QString TestChatPhotos::open_chat(ChatWindowModel &window)
{
    const QString chat = school().add_chat(SELF, QStringLiteral("u-peer"));
    QCoro::waitFor(window.open_chat(chat));
    // Opening the chat makes requests of its own. Without this, checks such as "no requests at
    // all" in file_failures() could not hold.
    server_->clear_requests();
    return chat;
}

// --- preparing ---------------------------------------------------------------------------------

void TestChatPhotos::detect_format_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0rest", 8) << "jpeg";
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\nrest") << "png";
    // The length is given because the bytes contain zeros: built from the bare literal, the array
    // would end after "RIFF\x10", five bytes in.
    QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << "webp";
    // WAVE files use the same RIFF container, so the first four bytes are not enough: the name at
    // offset 8 has to be WEBP.
    QTest::newRow("riff without webp") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << "";
    QTest::newRow("gif") << QByteArray("GIF89a....") << "";
    QTest::newRow("too short") << QByteArray("\xFF\xD8") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestChatPhotos::detect_format()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QCOMPARE(ChatFormat::detect_format(bytes), format);
}

void TestChatPhotos::prepare_sizes_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("filename");
    // The longer side is brought down to 1280 and the other follows: 3000×1000 gives 1000 * 1280 /
    // 3000 = 426.7, so 427. Smaller pictures keep their size. The names show that folders are
    // dropped, only the last extension is replaced, and an empty name becomes photo.jpg.
    QTest::newRow("600x400 png is not enlarged")
        << encoded(gradient(600, 400), "png") << "holiday.png" << QSize(600, 400) << "holiday.jpg";
    QTest::newRow("webp") << encoded(gradient(1600, 1200), "webp", 90) << "cam.webp" << QSize(1280, 960) << "cam.jpg";
    QTest::newRow("tiny stays tiny") << encoded(gradient(3, 2), "png") << "a.b.PNG" << QSize(3, 2) << "a.b.jpg";
    QTest::newRow("wide jpeg to 1280") << encoded(gradient(3000, 1000), "jpeg") << "/sd/DCIM/IMG_1.JPEG"
                                       << QSize(1280, 427) << "IMG_1.jpg";
    QTest::newRow("tall with alpha") << encoded(QImage(gradient(700, 2100)).convertToFormat(QImage::Format_ARGB32),
                                                "png")
                                     << "" << QSize(427, 1280) << "photo.jpg";
}

void TestChatPhotos::prepare_sizes()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, filename);
    const ChatFormat::PreparedPhoto photo = ChatFormat::prepare_image(raw, name);
    QVERIFY2(photo.ok, qPrintable(photo.error));
    QCOMPARE(QSize(photo.width, photo.height), size);
    QCOMPARE(jpeg_size(photo.data), size);
    QCOMPARE(photo.filename, filename);
    QCOMPARE(photo.mime, QStringLiteral("image/jpeg"));
    QCOMPARE(photo.size, qint64(photo.data.size()));
    QVERIFY(photo.size <= ChatFormat::MAX_PHOTO_BYTES);
    QCOMPARE(photo.limit, ChatFormat::MAX_PHOTO_BYTES);
    // These pictures compress well, so the first attempt already fits and the quality is still
    // that of the first step.
    QCOMPARE(photo.attempts, 1);
    QCOMPARE(photo.quality, 0.8);
    QCOMPARE(ChatFormat::detect_format(photo.data), QStringLiteral("jpeg"));
}

void TestChatPhotos::prepare_shrinks_through_the_steps()
{
    const QByteArray raw = encoded(noise(2000, 2000), "png");
    const ChatFormat::PreparedPhoto first = ChatFormat::prepare_image(raw, "n.png");
    QVERIFY(first.ok);
    QVERIFY(first.size <= ChatFormat::MAX_PHOTO_BYTES);
    // The source is 2000 pixels wide, so the side that was used has to be one of the listed steps
    // and not the picture's own.
    QVERIFY(std::find(ChatFormat::PHOTO_EDGE_STEPS.begin(), ChatFormat::PHOTO_EDGE_STEPS.end(), first.edge) !=
            ChatFormat::PHOTO_EDGE_STEPS.end());
    QVERIFY(std::find(ChatFormat::PHOTO_QUALITY_STEPS.begin(), ChatFormat::PHOTO_QUALITY_STEPS.end(), first.quality) !=
            ChatFormat::PHOTO_QUALITY_STEPS.end());
    QVERIFY(first.attempts >= 1 && first.attempts <= 20);

    // A limit below the first encoding needs more attempts and ends smaller.
    const ChatFormat::PreparedPhoto tight = ChatFormat::prepare_image(raw, "n.png", first.size * 3 / 4);
    QVERIFY2(tight.ok, qPrintable(tight.error));
    QVERIFY(tight.attempts > first.attempts);
    QVERIFY(tight.size <= first.size * 3 / 4);

    // 850 pixels: tried at 850 and then at 800, never again at the same side.
    const QByteArray small = encoded(noise(850, 600), "png");
    // No encoding of this noise gets down to 1000 bytes, so every attempt is made. Steps above 850
    // would all leave the picture as it is and count as one side. Ten attempts over two sides are
    // five each, and the last one has a height of 600 * 800 / 850 = 564.7, so 565.
    const ChatFormat::PreparedPhoto none = ChatFormat::prepare_image(small, "s.png", 1000);
    QVERIFY(!none.ok);
    QCOMPARE(none.attempts, 10);
    QCOMPARE(QSize(none.width, none.height), QSize(800, 565));
}

void TestChatPhotos::prepare_limit_is_inclusive()
{
    const QByteArray raw = encoded(noise(500, 300), "png");
    // The size of the first result becomes the limit for the next call. That works because the
    // encoder gives the same bytes for the same pixels and quality: a limit equal to the size
    // passes at once, and one byte less forces another attempt.
    const qint64 first = ChatFormat::prepare_image(raw).size;
    const ChatFormat::PreparedPhoto exact = ChatFormat::prepare_image(raw, "x.png", first);
    QVERIFY(exact.ok);
    QCOMPARE(exact.attempts, 1);
    QCOMPARE(exact.size, first);
    const ChatFormat::PreparedPhoto under = ChatFormat::prepare_image(raw, "x.png", first - 1);
    QVERIFY(under.attempts > 1);
}

void TestChatPhotos::prepare_that_cannot_fit()
{
    const ChatFormat::PreparedPhoto photo =
        ChatFormat::prepare_image(encoded(noise(2000, 1500), "png"), "big.png", 50 * 1024);
    QVERIFY(!photo.ok);
    // A photo that does not fit comes back without bytes, so it cannot be sent by mistake. The
    // size, dimensions and quality still describe the last attempt, and the message is built from
    // that size.
    QVERIFY(photo.data.isEmpty());
    QCOMPARE(photo.attempts, 20);
    QCOMPARE(photo.limit, qint64(50 * 1024));
    QVERIFY(photo.size > photo.limit);
    // The end of the search: the smallest side, with 1500 * 800 / 2000 = 600 for the height, at
    // the lowest quality.
    QCOMPARE(QSize(photo.width, photo.height), QSize(800, 600));
    QCOMPARE(photo.quality, 0.6);
    QCOMPARE(photo.error,
             QStringLiteral("Фото не удалось сжать до 50 КБ: получилось %1. Выберите фото поменьше.")
                 .arg(ChatFormat::size_text(photo.size)));
}

void TestChatPhotos::prepare_refuses_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("error");
    const QString unreadable = QStringLiteral("Не удалось прочитать изображение");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("Файл пустой");
    QTest::newRow("gif") << gif_bytes() << unreadable;
    QTest::newRow("text") << QByteArray("just words") << unreadable;
    // Starts like a PNG, so recognising the signature is not enough: decoding has to fail cleanly
    // as well. The length of 20 keeps the zeros inside the literal.
    QTest::newRow("png signature, broken body") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDRjunk", 20) << unreadable;
    QTest::newRow("jpeg cut short") << encoded(gradient(400, 300), "jpeg").left(40) << unreadable;
    // 40000 × 40000 is 1.6 billion pixels, over 6 GB at four bytes each. It has to be turned down
    // by its declared size, before memory is taken for it.
    QTest::newRow("png claiming a billion pixels") << png_header_claiming(40000, 40000) << unreadable;
}

void TestChatPhotos::prepare_refuses()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, error);
    const ChatFormat::PreparedPhoto photo = ChatFormat::prepare_image(raw, "x.png");
    QVERIFY(!photo.ok);
    QCOMPARE(photo.error, error);
    // Zero attempts means that the bytes were refused before any encoding began.
    QCOMPARE(photo.attempts, 0);
    QVERIFY(photo.data.isEmpty());
}

void TestChatPhotos::fitted_size_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QSize>("fitted");
    // The edge limits the longer side. 2000×1001 at 1000 gives a height of 500.5, which becomes
    // 501. 5000×1 at 800 gives 0.16, which would round to an empty picture and is held at 1.
    // 3000×4000 at 1024 gives 3000 * 1024 / 4000 = 768.
    QTest::newRow("fits") << QSize(600, 400) << 1280 << QSize(600, 400);
    QTest::newRow("exact") << QSize(1280, 10) << 1280 << QSize(1280, 10);
    QTest::newRow("half rounds away") << QSize(2000, 1001) << 1000 << QSize(1000, 501);
    QTest::newRow("never below one") << QSize(5000, 1) << 800 << QSize(800, 1);
    QTest::newRow("tall") << QSize(3000, 4000) << 1024 << QSize(768, 1024);
}

void TestChatPhotos::fitted_size()
{
    QFETCH(QSize, size);
    QFETCH(int, edge);
    QFETCH(QSize, fitted);
    QCOMPARE(PhotoImage::fitted_size(size, edge), fitted);
}

void TestChatPhotos::lanczos_keeps_flat_colour_and_drops_alpha()
{
    QImage flat(997, 613, QImage::Format_ARGB32);
    flat.fill(qRgba(200, 30, 120, 255));
    const PhotoImage scaled = PhotoImage(flat).scaled_rgb(300);
    // 613 * 300 / 997 = 184.5 by the tenth, and just under the half at 184.45, so the height is
    // 184.
    QCOMPARE(scaled.size(), QSize(300, 184));
    QCOMPARE(scaled.image().format(), QImage::Format_RGB888);
    QCOMPARE(scaled.image().hasAlphaChannel(), false);
    // Corners are included because the filter reaches past the picture there. If its weights were
    // not brought back to a sum of one, a flat colour would change at the edges.
    for (const QPoint p : {QPoint(0, 0), QPoint(299, 183), QPoint(150, 90)})
        QCOMPARE(scaled.image().pixel(p), qRgb(200, 30, 120));
    // A gradient keeps its ends and its middle.
    const PhotoImage ramp = PhotoImage(gradient(2001, 11)).scaled_rgb(201);
    QVERIFY(qRed(ramp.image().pixel(0, 0)) <= 3);
    QVERIFY(qRed(ramp.image().pixel(200, 0)) >= 252);
    QVERIFY(std::abs(qRed(ramp.image().pixel(100, 0)) - 127) <= 2);
}

void TestChatPhotos::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("jpeg");
    QTest::newRow("upper extension") << "IMG_2041.PNG"
                                     << "IMG_2041.jpg";
    QTest::newRow("two dots") << "a.b.webp"
                              << "a.b.jpg";
    // A leading dot with nothing before it is part of the name, not the start of an extension, so
    // .jpg is added after it.
    QTest::newRow("only an extension") << ".png"
                                       << ".png.jpg";
    QTest::newRow("no extension") << "scan"
                                  << "scan.jpg";
    // Blanks around the path are trimmed first, then everything up to the last slash is dropped;
    // the row below asks the same of backslashes. When nothing remains, the name is photo.jpg.
    QTest::newRow("path") << "  /home/u/Фото/отпуск.jpeg "
                          << "отпуск.jpg";
    QTest::newRow("windows path") << "C:\\pics\\x.png"
                                  << "x.jpg";
    QTest::newRow("blank") << "   "
                           << "photo.jpg";
    QTest::newRow("folder only") << "/tmp/"
                                 << "photo.jpg";
}

void TestChatPhotos::names()
{
    QFETCH(QString, name);
    QFETCH(QString, jpeg);
    QCOMPARE(ChatFormat::_jpeg_name(name), jpeg);
}

void TestChatPhotos::size_texts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("limit");
    QTest::newRow("zero") << qint64(0) << "0 КБ"
                          << "0 КБ";
    QTest::newRow("negative") << qint64(-5) << "0 КБ"
                              << "0 КБ";
    // A small file is shown as 1 КБ, so only zero and negative sizes read as 0.
    QTest::newRow("100 bytes") << qint64(100) << "1 КБ"
                               << "1 КБ";
    QTest::newRow("300 KiB") << qint64(300 * 1024) << "300 КБ"
                             << "300 КБ";
    QTest::newRow("50 KiB") << qint64(51200) << "50 КБ"
                            << "50 КБ";
    QTest::newRow("1 MiB") << qint64(1048576) << "1024 КБ"
                           << "1 МБ";
    // 1992295 / 1024 = 1945.6 is shown as 1946 КБ. A limit from one MiB up is given in whole
    // megabytes rounded down, so 1.9 becomes 1 and the text never promises more than is allowed.
    QTest::newRow("1.9 MiB") << qint64(1992295) << "1946 КБ"
                             << "1 МБ";
}

void TestChatPhotos::size_texts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    QFETCH(QString, limit);
    QCOMPARE(ChatFormat::size_text(bytes), size);
    QCOMPARE(ChatFormat::_limit_text(bytes), limit);
}

void TestChatPhotos::payload_keeps_every_byte()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QJsonObject payload = ChatFormat::attachment_payload(all);
    QCOMPARE(payload.value("filename").toString(), QStringLiteral("photo.jpg"));
    QCOMPARE(payload.value("mime").toString(), QStringLiteral("image/jpeg"));
    const QString base64 = payload.value("contentBase64").toString();
    // Some encoders break base64 into lines; this payload has to be one unbroken string. The
    // strict decoding below gives an empty array on a foreign character, so such a slip could not
    // pass unnoticed.
    QVERIFY(!base64.contains(QLatin1Char('\n')));
    QCOMPARE(QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors), all);
}

// --- the picture cache -------------------------------------------------------------------------

void TestChatPhotos::cache_evicts_the_first_stored()
{
    // Nothing is downloaded here: the pictures go in through remember(), and picture_for() only
    // meets an address that is already stored.
    ChatPictureCache cache([] { return QString(); });
    const PhotoImage picture(gradient(4, 4));
    for (int i = 1; i <= 30; ++i)
        cache.remember(QStringLiteral("/p/%1.jpg").arg(i), picture);
    // Shown last and stored again: neither moves it.
    QVERIFY(!cache.picture_for(QStringLiteral("/p/1.jpg")).is_null());
    cache.remember(QStringLiteral("/p/1.jpg"), picture);
    QCOMPARE(cache.order().first(), QStringLiteral("/p/1.jpg"));
    cache.remember(QStringLiteral("/p/31.jpg"), picture);
    // The cache holds 30 pictures. Age counts from the first time a picture was stored, so number
    // 31 pushes out number 1 although that one was used last.
    QCOMPARE(cache.size(), 30);
    QVERIFY(cache.cached(QStringLiteral("/p/1.jpg")).is_null());
    QVERIFY(!cache.cached(QStringLiteral("/p/2.jpg")).is_null());
    QCOMPARE(cache.order().first(), QStringLiteral("/p/2.jpg"));
    QCOMPARE(cache.order().last(), QStringLiteral("/p/31.jpg"));
}

void TestChatPhotos::download_once_per_address_without_token()
{
    server_->route("GET", "/media/a.png", FakeReply::raw(200, encoded(gradient(64, 48), "png"), "image/png"));
    ChatPictureCache cache([this] { return server_->base_url(); });
    QSignalSpy ready(&cache, &ChatPictureCache::picture_ready);
    // The first call finds nothing, starts the download and returns a null picture at once. The
    // second finds the download running and only returns null, which is why one request is
    // expected below.
    QVERIFY(cache.picture_for(QStringLiteral("media/a.png")).is_null());
    QVERIFY(cache.picture_for(QStringLiteral("media/a.png")).is_null());
    QVERIFY(cache.is_loading(QStringLiteral("media/a.png")));
    QVERIFY(ready.wait());
    // The signal carries the address as the caller wrote it, without a slash or a host, so that a
    // listener can match it to its message.
    QCOMPARE(ready.first().first().toString(), QStringLiteral("media/a.png"));
    const QList<RecordedRequest> requests = server_->requests_to("/media/a.png");
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests.first().header("Authorization").isEmpty());
    QCOMPARE(cache.picture_for(QStringLiteral("media/a.png")).size(), QSize(64, 48));
    QCOMPARE(server_->requests_to("/media/a.png").size(), 1);
    // A picture larger than any screen is kept at the size it can be shown at.
    server_->route("GET", "/media/wide.png", FakeReply::raw(200, encoded(gradient(4000, 1000), "png"), "image/png"));
    QCoro::waitFor(cache.load(QStringLiteral("/media/wide.png")));
    // The longer side is cut to KEPT_EDGE. A height of 400 out of 1000 is a factor of 0.4, so for
    // a width of 4000 the kept edge is 1600.
    QCOMPARE(cache.cached(QStringLiteral("/media/wide.png")).size(), QSize(ChatPictureCache::KEPT_EDGE, 400));
}

void TestChatPhotos::bad_downloads_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("requests");
    QTest::newRow("over the byte cap") << "/media/huge.jpg" << 1;
    QTest::newRow("malformed") << "/media/broken.jpg" << 1;
    QTest::newRow("declares a billion pixels") << "/media/bomb.png" << 1;
    QTest::newRow("missing") << "/media/none.jpg" << 1;
    // Zero requests for the last two rows: an address with another scheme fails before anything is
    // sent.
    QTest::newRow("another scheme") << "ftp://127.0.0.1/x.jpg" << 0;
    QTest::newRow("file address") << "file:///etc/hostname" << 0;
}

void TestChatPhotos::bad_downloads()
{
    QFETCH(QString, url);
    QFETCH(int, requests);
    QByteArray huge = encoded(gradient(64, 64), "jpeg");
    // The file starts with a whole JPEG and the padding alone equals the cap, so the total is over
    // it by the length of the JPEG. Its start could be decoded, so it is the cap that has to
    // refuse it.
    huge.append(QByteArray(int(ChatPictureCache::MAX_DOWNLOAD_BYTES), '\0'));
    server_->route("GET", "/media/huge.jpg", FakeReply::raw(200, huge, "image/jpeg"));
    server_->route("GET", "/media/broken.jpg",
                   FakeReply::raw(200, QByteArray("\xFF\xD8\xFFnot a picture"), "image/jpeg"));
    server_->route("GET", "/media/bomb.png", FakeReply::raw(200, png_header_claiming(60000, 60000), "image/png"));
    server_->route("GET", "/media/none.jpg", FakeReply::error(404, "NOT_FOUND", "нет"));
    ChatPictureCache cache([this] { return server_->base_url(); });
    QSignalSpy failed(&cache, &ChatPictureCache::download_failed);
    QVERIFY(cache.picture_for(url).is_null());
    // A refused scheme may report its failure inside picture_for(), before wait() is reached.
    // wait() looks only for a new signal and would then run into its timeout, so the count is
    // checked first.
    QVERIFY(failed.count() == 1 || failed.wait());
    QVERIFY(cache.has_failed(url));
    QVERIFY(!cache.is_loading(url));
    QCOMPARE(cache.size(), 0);
    int made = 0;
    for (const RecordedRequest &request : server_->requests())
        made += request.path().startsWith(QLatin1String("/media/")) ? 1 : 0;
    QCOMPARE(made, requests);
}

void TestChatPhotos::failed_download_waits_for_retry()
{
    server_->route_sequence("GET", "/media/late.png",
                            {FakeReply::error(503, "UNAVAILABLE", "позже"),
                             FakeReply::raw(200, encoded(gradient(20, 10), "png"), "image/png")});
    ChatPictureCache cache([this] { return server_->base_url(); });
    QSignalSpy failed(&cache, &ChatPictureCache::download_failed);
    QSignalSpy ready(&cache, &ChatPictureCache::picture_ready);
    cache.picture_for(QStringLiteral("/media/late.png"));
    QVERIFY(failed.wait());
    // Painting the empty thumbnail again asks nothing of the server.
    cache.picture_for(QStringLiteral("/media/late.png"));
    QCOMPARE(server_->requests_to("/media/late.png").size(), 1);
    // retry() is what lifts the failed mark; asking for the picture again does not.
    cache.retry(QStringLiteral("/media/late.png"));
    QVERIFY(ready.wait());
    QCOMPARE(cache.cached(QStringLiteral("/media/late.png")).size(), QSize(20, 10));
    QCOMPARE(server_->requests_to("/media/late.png").size(), 2);
}

// --- uploading and sending -----------------------------------------------------------------------

void TestChatPhotos::upload_then_rest_send()
{
    auto window = make_window();
    auto photos = make_photos(*window);
    const QString chat = open_chat(*window);
    const QString path = write_file("holiday.png", encoded(gradient(600, 400), "png"));
    QSignalSpy busy(photos.get(), &ChatPhotos::uploading_changed);
    QCoro::waitFor(photos->upload_photo(path));
    // One change when the upload starts and one when it ends.
    QCOMPARE(busy.count(), 2);
    QVERIFY(!photos->uploading());
    QVERIFY2(toasts_.shown.isEmpty(), qPrintable(toasts_.texts().join('|')));

    const QList<RecordedRequest> uploads = server_->requests_to("/chats/" + chat + "/attachments");
    QCOMPARE(uploads.size(), 1);
    const QJsonObject body = uploads.first().json();
    // QJsonObject returns its keys sorted, so the order of this list does not depend on how the
    // body was built.
    QCOMPARE(body.keys(), (QStringList{"contentBase64", "filename", "mime"}));
    QCOMPARE(body.value("filename").toString(), QStringLiteral("holiday.jpg"));
    QCOMPARE(body.value("mime").toString(), QStringLiteral("image/jpeg"));
    const QByteArray jpeg = QByteArray::fromBase64(body.value("contentBase64").toString().toLatin1());
    QCOMPARE(ChatFormat::detect_format(jpeg), QStringLiteral("jpeg"));
    QCOMPARE(jpeg_size(jpeg), QSize(600, 400));

    const QList<RecordedRequest> sends = server_->requests_to("/chats/" + chat + "/messages");
    QCOMPARE(sends.size(), 1);
    // The body is compared as a whole: a photo without a caption is sent with its address alone,
    // with no empty text and no reply field.
    QCOMPARE(sends.first().json(), (QJsonObject{{"imageUrl", "/uploads/1.jpg"}}));
    // The server's copy took the echo's place, and its picture is already there.
    const Conversation &conversation = window->conversation();
    QCOMPARE(conversation.size(), 1);
    QVERIFY(!conversation.messages().first().value("id").toString().startsWith("local-"));
    QCOMPARE(conversation.messages().first().value("imageUrl").toString(), QStringLiteral("/uploads/1.jpg"));
    QCOMPARE(photos->pictures().cached("/uploads/1.jpg").size(), QSize(600, 400));
    // What the school stored comes back from its address, as another device would fetch it.
    ChatPictureCache other([this] { return server_->base_url(); });
    QCoro::waitFor(other.load("/uploads/1.jpg"));
    QCOMPARE(other.cached("/uploads/1.jpg").size(), QSize(600, 400));
}

void TestChatPhotos::upload_then_socket_send()
{
    socket_ = true;
    auto window = make_window();
    auto photos = make_photos(*window);
    server_->chat().set_auto_reply(true);
    const QString chat = open_chat(*window);
    chat_->connect_ws();
    QVERIFY(QTest::qWaitFor([this] { return chat_->is_connected_ws(); }));
    // Drops the frames exchanged while connecting, so that the first "send" frame found below
    // belongs to the photo.
    server_->chat().clear_frames();
    const QString path = write_file("p.webp.png", encoded(gradient(900, 300), "png"));
    QCoro::waitFor(photos->upload_photo(path));
    // Reading the history over REST is allowed, but the message itself must not be posted there
    // while the socket is connected, or it would be sent twice.
    for (const RecordedRequest &request : server_->requests_to("/chats/" + chat + "/messages"))
        QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(QTest::qWaitFor([this] { return !server_->chat().frames_of("send").isEmpty(); }));
    const QJsonObject frame = server_->chat().frames_of("send").first();
    QCOMPARE(frame.value("text").toString(), QString());
    QCOMPARE(frame.value("imageUrl").toString(), QStringLiteral("/uploads/1.jpg"));
    QCOMPARE(frame.value("chatId").toString(), chat);
    QVERIFY(!frame.contains("replyToId"));
    // The school acknowledges: the echo becomes the stored message.
    QVERIFY(QTest::qWaitFor([&] {
        return window->conversation().size() == 1 &&
            !window->conversation().messages().first().value("id").toString().startsWith("local-");
    }));
}

void TestChatPhotos::upload_failures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("toast");
    QTest::newRow("too large") << FakeReply::error(413, "PAYLOAD_TOO_LARGE", "big")
                               << "Фото больше 2 МБ — выберите изображение меньше.";
    // A 200 answer whose address is only blanks counts as no address, so a successful status alone
    // does not lead to a message.
    QTest::newRow("no url") << FakeReply::json(200, QJsonObject{{"url", "  "}}) << "Сервер не вернул ссылку на фото.";
    QTest::newRow("forbidden") << FakeReply::error(403, "chat_forbidden", "нет") << "Нет доступа к этому чату.";
}

void TestChatPhotos::upload_failures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, toast);
    auto window = make_window();
    auto photos = make_photos(*window);
    const QString chat = open_chat(*window);
    server_->route("POST", "/chats/" + chat + "/attachments", reply);
    QCoro::waitFor(photos->upload_photo(write_file("a.png", encoded(gradient(60, 40), "png"))));
    QCOMPARE(toasts_.texts(), QStringList{toast});
    // A failed upload stops before the message is made: nothing is sent and no echo is left in the
    // conversation. The user gets exactly one toast and can attach again.
    QVERIFY(server_->requests_to("/chats/" + chat + "/messages").isEmpty());
    QCOMPARE(window->conversation().size(), 0);
    QVERIFY(!photos->uploading());
    QVERIFY(photos->may_attach());
    QCOMPARE(window->hint().text, QString());
}

void TestChatPhotos::file_failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("toast");
    QTest::newRow("missing") << "" << QByteArray() << "Файл не найден";
    // prepare_image() has its own text for empty bytes, but an empty file is caught earlier, while
    // it is being read, and gets the text for an unreadable file.
    QTest::newRow("empty") << "empty.png" << QByteArray() << "Не удалось прочитать файл";
    QTest::newRow("gif") << "anim.gif" << gif_bytes() << "Не удалось прочитать изображение";
}

void TestChatPhotos::file_failures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, toast);
    auto window = make_window();
    auto photos = make_photos(*window);
    open_chat(*window);
    // The row without a name stands for a path at which no file was ever written.
    const QString path = name.isEmpty() ? dir_.filePath("nowhere.png") : write_file(name, bytes);
    QCoro::waitFor(photos->upload_photo(path));
    QCOMPARE(toasts_.texts(), QStringList{toast});
    QVERIFY(server_->requests().isEmpty());
    QVERIFY(!photos->uploading());
}

void TestChatPhotos::upload_for_a_chat_left_sends_nothing()
{
    auto window = make_window();
    auto photos = make_photos(*window);
    const QString chat = open_chat(*window);
    server_->route("POST", "/chats/" + chat + "/attachments",
                   FakeReply::json(200, QJsonObject{{"url", "/uploads/9.jpg"}}).after_ms(50));
    // The task is kept, not waited for, so that the chat can be left while the upload is on its
    // way. The 50 ms delay of the answer leaves time for that.
    auto task = photos->upload_photo(write_file("a.png", encoded(gradient(60, 40), "png")));
    QVERIFY(QTest::qWaitFor([&] { return !server_->requests_to("/chats/" + chat + "/attachments").isEmpty(); }));
    // Closed after the upload has reached the server and before its answer comes. The answer then
    // finds no open chat, so it must neither send a message nor show a toast, but still has to end
    // the uploading state.
    window->close();
    QCoro::waitFor(std::move(task));
    QVERIFY(server_->requests_to("/chats/" + chat + "/messages").isEmpty());
    QVERIFY(toasts_.shown.isEmpty());
    QVERIFY(!photos->uploading());
}

void TestChatPhotos::photo_error_table_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("413 without code") << 413 << ""
                                      << ""
                                      << "Фото больше 2 МБ — выберите изображение меньше.";
    QTest::newRow("422") << 422 << ""
                         << ""
                         << "Поддерживаются только изображения JPEG, PNG и WebP.";
    // Either the status or the code can decide: 400 with validation_error reads the same as a bare
    // 422, and a NETWORK code the same as status 0.
    QTest::newRow("validation code") << 400 << "validation_error"
                                     << ""
                                     << "Поддерживаются только изображения JPEG, PNG и WebP.";
    QTest::newRow("rate") << 429 << "RATE_LIMITED"
                          << ""
                          << "Слишком часто. Подождите немного и повторите.";
    QTest::newRow("network") << 502 << "NETWORK"
                             << ""
                             << "Нет связи с сервером. Проверьте интернет и повторите.";
    QTest::newRow("status 0") << 0 << ""
                              << ""
                              << "Нет связи с сервером. Проверьте интернет и повторите.";
    // Where neither the status nor the code has a text of its own, the server's message is shown
    // with its outer blanks removed. A message of blanks only counts as none and gives the general
    // text.
    QTest::newRow("message") << 500 << "SERVER"
                             << "  Сбой  "
                             << "Сбой";
    QTest::newRow("nothing") << 500 << ""
                             << " "
                             << "Не удалось загрузить фото.";
}

void TestChatPhotos::photo_error_table()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ChatPhotos::photo_error(ApiOutcome::failure(status, code, message)), text);
}

// No widgets are used here, and QImage works without a GUI application, so a core application with
// an event loop is enough.
QTEST_GUILESS_MAIN(TestChatPhotos)
#include "tst_chat_photos.moc"
