#include "platform/qr_codec.h"

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QPainter>

#include <algorithm>
#include <exception>

namespace QrCodec {

QImage encode(const QString &text, int size, const QColor &foreground, const QColor &background)
{
    if (text.isEmpty() || size <= 0)
        return {};
    ZXing::BitMatrix matrix;
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEncoding(ZXing::CharacterSet::UTF8);
        writer.setMargin(1);
        // Width and height 0 ask for one pixel per module; the image is scaled below, with
        // whole-pixel modules so the picture stays sharp.
        matrix = writer.encode(text.toStdString(), 0, 0);
    } catch (const std::exception &) {
        // Text too long for any QR version.
        return {};
    }
    const int modules = matrix.width();
    if (modules <= 0 || matrix.height() != modules)
        return {};

    QImage image(size, size, QImage::Format_RGB32);
    image.fill(background);
    const int module_px = std::max(1, size / modules);
    const int offset = (size - module_px * modules) / 2;
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (matrix.get(x, y))
                painter.fillRect(offset + x * module_px, offset + y * module_px, module_px, module_px, foreground);
        }
    }
    return image;
}

Reading decode(const QImage &image)
{
    if (image.isNull())
        return {{}, NO_CODE};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (result.isValid())
        return {QString::fromStdString(result.text()), {}};
    switch (result.error().type()) {
    case ZXing::Error::Type::Format:
        return {{}, FORMAT};
    case ZXing::Error::Type::Checksum:
        return {{}, CHECKSUM};
    case ZXing::Error::Type::Unsupported:
        return {{}, UNSUPPORTED};
    case ZXing::Error::Type::None:
        break;
    }
    return {{}, NO_CODE};
}

} // namespace QrCodec

QrDecoder::QrDecoder(QObject *parent) : QObject(parent)
{
    pool_.setMaxThreadCount(1);
}

QrDecoder::~QrDecoder()
{
    // The job posts its answer to this object; it must be done before the object goes.
    pool_.waitForDone();
}

bool QrDecoder::decode(const QImage &image)
{
    if (busy_ || image.isNull())
        return false;
    busy_ = true;
    // The worker gets its own copy: the camera may reuse the frame's memory.
    const QImage copy = image.copy();
    pool_.start([this, copy] {
        const QrCodec::Reading reading = QrCodec::decode(copy);
        // Posted events to an object are dropped when it is destroyed, and the destructor
        // waits for this job, so the answer never reaches a freed decoder.
        QMetaObject::invokeMethod(
            this,
            [this, reading] {
                busy_ = false;
                if (reading.error.isEmpty())
                    emit detected(reading.text);
                else
                    emit failed(reading.error);
            },
            Qt::QueuedConnection);
    });
    return true;
}
