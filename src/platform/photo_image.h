#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

class QImage;

// A decoded picture handed between the layers without their seeing Qt's GUI types: the chat's
// rules prepare photos with it, the screens show it. Copies share the pixels.
class PhotoImage {
public:
    // The most pixels a picture may decode to, and the most memory its decoder may take:
    // a message's photo comes from another user and must not exhaust a phone's memory.
    static constexpr qint64 MAX_PIXELS = 40'000'000;
    static constexpr int ALLOCATION_LIMIT_MB = 256;

    PhotoImage();
    explicit PhotoImage(const QImage &image);

    // Decodes with the named decoder ("jpeg", "png", "webp"); an empty name lets Qt pick one.
    // A picture over MAX_PIXELS, a broken file or an unknown format gives a null picture.
    static PhotoImage decode(const QByteArray &bytes, const QByteArray &format = QByteArray());
    // The decoders that can read the picture's format are installed.
    static bool can_decode(const QByteArray &format);

    bool is_null() const;
    QSize size() const;
    // Longer side in pixels; 0 for a null picture.
    int longer_side() const;
    const QImage &image() const;

    // A copy whose longer side is at most `edge` (never enlarged), resampled with a Lanczos
    // filter of three lobes, in 8-bit RGB without alpha.
    PhotoImage scaled_rgb(int edge) const;
    // The picture as a baseline JPEG at a quality from 0 to 100; empty when encoding failed.
    QByteArray jpeg(int quality) const;

    // The target size for a longer side of `edge`: each side times edge / longer side, rounded
    // half away from zero, at least 1; the size itself when it already fits.
    static QSize fitted_size(QSize size, int edge);
    // Lanczos-3 resampling of an 8-bit RGB picture to `target` (downscaling or equal size).
    static QImage lanczos3(const QImage &rgb, QSize target);

private:
    std::shared_ptr<const QImage> image_;
};
