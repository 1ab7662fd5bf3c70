// Preparing a camera photo for upload: the chat's preparation (decode, Lanczos-3 to the first
// edge step, JPEG within the limit) against a plain QImage::scaled with smooth filtering and one
// QImageWriter encoding of the same edge and quality.

#include "bench_rounds.h"
#include "chat/chat_format.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// A 4,000 × 3,000 picture with the texture of a photo: soft gradients, shapes and sensor noise.
QByteArray camera_jpeg()
{
    // RGB32 keeps each pixel in one 32-bit value, which lets the noise pass below treat a scan
    // line as an array of QRgb.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(0.6, QColor(200, 220, 240));
    // Two stops only 0.01 apart make a horizon: blue turns to green between rows 1800 and 1830 of
    // the 3000.
    sky.setColorAt(0.61, QColor(70, 120, 60));
    sky.setColorAt(1, QColor(40, 80, 30));
    painter.fillRect(image.rect(), sky);
    // The fixed seed gives the same sequence of random numbers on every run, so the picture does
    // not vary by chance between runs.
    QRandomGenerator random(42);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 120 + random.bounded(120), 80 + random.bounded(160)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(4000), random.bounded(3000)), 20 + random.bounded(200),
                            20 + random.bounded(120));
    }
    // The painter has to let go of the image before its pixels are rewritten directly through
    // scanLine.
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(17) gives 0 to 16, so n runs from -8 to 8. One n goes to all three channels,
            // which shifts brightness rather than colour, and the clamp holds 250 + 8 at 255 where
            // qRgb would keep only the low byte, 2.
            const int n = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return out;
}

// `edge` bounds the longer side: a 4000 × 3000 source with an edge of 1600 comes out as 1600 ×
// 1200.
QByteArray plain_prepare(const QByteArray &raw, int edge, int quality)
{
    const QImage image = QImage::fromData(raw, "jpeg");
    const QImage scaled =
        image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(scaled);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray raw = camera_jpeg();
    // An untimed run, made first because the plain side needs the edge and quality it reports.
    const ChatFormat::PreparedPhoto probe = ChatFormat::prepare_image(raw, QStringLiteral("IMG_0001.JPG"));
    std::printf("source %lld bytes; prepared %dx%d, %lld bytes, quality %.2f, %d attempt(s)\n",
                static_cast<long long>(raw.size()), probe.width, probe.height, static_cast<long long>(probe.size),
                probe.quality, probe.attempts);
    // Rounded, not truncated: in doubles 0.29 * 100 falls just below 29 and a bare int() would
    // give 28.
    const int quality = int(std::lround(probe.quality * 100));
    const bench::Comparison c = bench::compare(
        bench::ROUNDS,
        [&] { return bench::time_ns([&] { ChatFormat::prepare_image(raw, QStringLiteral("IMG_0001.JPG")); }); },
        [&] { return bench::time_ns([&] { plain_prepare(raw, probe.edge, quality); }); });
    std::printf("(photo) 4000x3000 JPEG for upload: prepare_image %.1f ms, QImage::scaled + QImageWriter %.1f ms; %s\n",
                c.a_ms, c.b_ms, bench::ratio_text(c, 3.0).c_str());
    return 0;
}
