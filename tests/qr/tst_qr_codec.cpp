/*
 * Encodes texts to QR pictures and reads them back, first through the direct QrCodec calls and
 * then through QrDecoder, which answers by signal. The round trip runs once per row of its data
 * slot. The other slots probe the edges: input that yields a null image, pictures holding no code,
 * and a frame offered while an earlier one is being read.
 */
#include "platform/qr_codec.h"

#include <QSignalSpy>
#include <QTest>

class TestQrCodec : public QObject {
    Q_OBJECT

private slots:
    void image_reads_back_data();
    void image_reads_back();
    void nothing_to_encode();
    void picture_without_a_code();
    void decoder_drops_frames_while_busy();
};

void TestQrCodec::image_reads_back_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::newRow("login link") << "zorvel://login?t=QRTOKEN" << 512;
    QTest::newRow("six digits") << "123456" << 240;
    // Cyrillic has to come back unchanged, which it would not if the text were narrowed to
    // Latin-1.
    QTest::newRow("cyrillic") << "Вход: Пётр" << 512;
    QTest::newRow("JSON token") << R"({"t":"abc-123"})" << 300;
    // 17 characters of prefix and 400 of filler need a dense code, so each module gets few of the
    // 512 pixels.
    QTest::newRow("long token") << "zorvel://login?t=" + QString(400, QLatin1Char('x')) << 512;
}

void TestQrCodec::image_reads_back()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    const QImage image = QrCodec::encode(text, size, QColor("#FF6B00"), Qt::white);
    QCOMPARE(image.size(), QSize(size, size));
    const QrCodec::Reading reading = QrCodec::decode(image);
    // Compared before the text, so that a failed read reports its reason.
    QCOMPARE(reading.error, QString());
    QCOMPARE(reading.text, text);
}

void TestQrCodec::nothing_to_encode()
{
    QVERIFY(QrCodec::encode(QString(), 512).isNull());
    QVERIFY(QrCodec::encode(QStringLiteral("x"), 0).isNull());
    // Past what the largest QR version holds.
    QVERIFY(QrCodec::encode(QString(8000, QLatin1Char('x')), 512).isNull());
}

void TestQrCodec::picture_without_a_code()
{
    QImage grey(320, 240, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    QCOMPARE(QrCodec::decode(grey).error, QrCodec::NO_CODE);
    QCOMPARE(QrCodec::decode(QImage()).error, QrCodec::NO_CODE);
}

void TestQrCodec::decoder_drops_frames_while_busy()
{
    QrDecoder decoder;
    QSignalSpy detected(&decoder, &QrDecoder::detected);
    QSignalSpy failed(&decoder, &QrDecoder::failed);
    const QImage code = QrCodec::encode(QStringLiteral("first"), 256);
    QVERIFY(decoder.decode(code));
    // Until the answer is back on this thread, further frames are dropped.
    QVERIFY(decoder.is_busy());
    // A different text, so the check for "first" below would notice this frame being taken
    // instead.
    QVERIFY(!decoder.decode(QrCodec::encode(QStringLiteral("second"), 256)));
    QTRY_COMPARE(detected.size(), 1);
    QCOMPARE(detected.first().first().toString(), QStringLiteral("first"));
    QVERIFY(!decoder.is_busy());

    QImage blank(64, 64, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QVERIFY(decoder.decode(blank));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QrCodec::NO_CODE);
    QVERIFY(!decoder.decode(QImage()));
}

QTEST_MAIN(TestQrCodec)
#include "tst_qr_codec.moc"
