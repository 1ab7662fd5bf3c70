/*
 * Decodes picture bytes under a pixel limit, shrinks the result and encodes it as JPEG. The
 * decoded image sits behind a shared pointer to const, so each step yields a new PhotoImage and
 * leaves the old one untouched. Scaling converts to 8-bit RGB, works out the target size and runs
 * two one-dimensional passes, whose weights are computed once per axis as fixed-point integers. A
 * failed step gives a null picture or empty bytes rather than an exception of its own.
 */
#include "platform/photo_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// image() returns a reference, so a null picture needs an object that outlives the call.
const QImage &null_image()
{
    static const QImage image;
    return image;
}

constexpr int LOBES = 3;
constexpr int WEIGHT_BITS = 14;

double lanczos(double t)
{
    // The formula below is 0/0 at the centre, where its limit is 1.
    if (t == 0.0)
        return 1.0;
    if (t <= -LOBES || t >= LOBES)
        return 0.0;
    const double pt = std::numbers::pi * t;
    return LOBES * std::sin(pt) * std::sin(pt / LOBES) / (pt * pt);
}

// For each output pixel along one axis: the first source pixel it reads and its fixed-point
// weights, which add up to exactly 1 << WEIGHT_BITS so that a flat area keeps its colour.
struct Taps {
    // All weights lie in one flat array: output pixel x uses count[x] entries starting at
    // offset[x], applied to the source pixels from first[x] onwards.
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;
    std::vector<int> weights;
};

Taps make_taps(int source, int target)
{
    Taps taps;
    taps.first.resize(size_t(target));
    taps.count.resize(size_t(target));
    taps.offset.resize(size_t(target));
    const double scale = double(source) / double(target);
    // Shrinking widens the filter by the scale, so that every source pixel is weighed.
    const double stretch = std::max(1.0, scale);
    const double support = LOBES * stretch;
    std::vector<double> raw;
    for (int x = 0; x < target; ++x) {
        // Pixel centres lie at half positions. Shrinking 4 pixels to 2 gives scale 2 and support
        // 6; output 0 is centred at 1.0, and its range of -5 to 7 is cut to source pixels 0 to 3.
        const double centre = (x + 0.5) * scale;
        const int lo = std::max(0, int(std::floor(centre - support)));
        const int hi = std::min(source - 1, int(std::ceil(centre + support)));
        raw.clear();
        double sum = 0;
        for (int i = lo; i <= hi; ++i) {
            const double w = lanczos((i + 0.5 - centre) / stretch);
            raw.push_back(w);
            sum += w;
        }
        taps.first[size_t(x)] = lo;
        taps.count[size_t(x)] = int(raw.size());
        taps.offset[size_t(x)] = int(taps.weights.size());
        int total = 0;
        size_t largest = 0;
        for (size_t k = 0; k < raw.size(); ++k) {
            // Dividing by the sum makes up for taps cut off at the picture's edges, which would
            // otherwise change the brightness there.
            const int w = int(std::lround(raw[k] / sum * (1 << WEIGHT_BITS)));
            taps.weights.push_back(w);
            total += w;
            if (raw[k] > raw[largest])
                largest = k;
        }
        // Rounding each weight can leave the total a few units off; the largest weight absorbs the
        // difference, where it matters least.
        taps.weights[size_t(taps.offset[size_t(x)]) + largest] += (1 << WEIGHT_BITS) - total;
    }
    return taps;
}

inline const int *taps_weights(const Taps &taps, int x)
{
    return taps.weights.data() + taps.offset[size_t(x)];
}

// Adding half a unit before the shift rounds to nearest: 8191 gives 0 and 8192 gives 1. The clamp
// is needed because the filter's negative lobes can push a sum below 0 or above 255 at sharp
// edges.
inline uchar clamp_byte(int acc)
{
    return uchar(std::clamp((acc + (1 << (WEIGHT_BITS - 1))) >> WEIGHT_BITS, 0, 255));
}

} // namespace

PhotoImage::PhotoImage() = default;

// A null QImage is stored as no pointer at all, so testing image_ is enough to recognise a null
// picture.
PhotoImage::PhotoImage(const QImage &image) : image_(image.isNull() ? nullptr : std::make_shared<const QImage>(image))
{
}

bool PhotoImage::can_decode(const QByteArray &format)
{
    return QImageReader::supportedImageFormats().contains(format);
}

PhotoImage PhotoImage::decode(const QByteArray &bytes, const QByteArray &format)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);
    // The header tells the size before any pixel is decoded: a picture declaring more than
    // the limit is refused without allocating it.
    const QSize declared = reader.size();
    // The product is taken in 64 bits, since two large int sides could overflow.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > MAX_PIXELS)
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    // Some formats do not report a size before decoding, so the decoded picture is measured as
    // well.
    if (qint64(image.width()) * image.height() > MAX_PIXELS)
        return {};
    return PhotoImage(image);
}

bool PhotoImage::is_null() const
{
    return !image_;
}

QSize PhotoImage::size() const
{
    return image_ ? image_->size() : QSize();
}

int PhotoImage::longer_side() const
{
    return image_ ? std::max(image_->width(), image_->height()) : 0;
}

const QImage &PhotoImage::image() const
{
    return image_ ? *image_ : null_image();
}

// For an edge of 1000, 4000x3000 becomes 1000x750, and 5000x2 becomes 1000x1 because the short
// side would round to 0. An edge of 0 or less leaves the size unchanged.
QSize PhotoImage::fitted_size(QSize size, int edge)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= edge || longer <= 0 || edge <= 0)
        return size;
    const double factor = double(edge) / double(longer);
    const auto side = [factor](int value) { return std::max(1, int(std::lround(value * factor))); };
    return {side(size.width()), side(size.height())};
}

// The picture must be in Format_RGB888, as the loops step through three bytes per pixel. Filtering
// the axes separately costs the sum of the two tap counts per pixel instead of their product.
QImage PhotoImage::lanczos3(const QImage &rgb, QSize target)
{
    const int sw = rgb.width();
    const int sh = rgb.height();
    const int tw = target.width();
    const int th = target.height();
    if (rgb.isNull() || tw <= 0 || th <= 0)
        return {};
    if (tw == sw && th == sh)
        return rgb;
    // Rows first: the middle picture is as narrow as the target and as tall as the source.
    const Taps across = make_taps(sw, tw);
    QImage middle(tw, sh, QImage::Format_RGB888);
    for (int y = 0; y < sh; ++y) {
        const uchar *in = rgb.constScanLine(y);
        uchar *out = middle.scanLine(y);
        for (int x = 0; x < tw; ++x) {
            const int *w = taps_weights(across, x);
            const uchar *p = in + 3 * across.first[size_t(x)];
            int r = 0, g = 0, b = 0;
            for (int k = 0, n = across.count[size_t(x)]; k < n; ++k, p += 3) {
                r += w[k] * p[0];
                g += w[k] * p[1];
                b += w[k] * p[2];
            }
            out[3 * x] = clamp_byte(r);
            out[3 * x + 1] = clamp_byte(g);
            out[3 * x + 2] = clamp_byte(b);
        }
    }
    const Taps down = make_taps(sh, th);
    QImage result(tw, th, QImage::Format_RGB888);
    // One running sum per channel of a whole output row, so the vertical pass reads the middle
    // picture row by row instead of jumping down each column.
    std::vector<int> acc(size_t(3 * tw));
    for (int y = 0; y < th; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int *w = taps_weights(down, y);
        for (int k = 0, n = down.count[size_t(y)]; k < n; ++k) {
            const uchar *in = middle.constScanLine(down.first[size_t(y)] + k);
            const int weight = w[k];
            for (int i = 0; i < 3 * tw; ++i)
                acc[size_t(i)] += weight * in[i];
        }
        uchar *out = result.scanLine(y);
        for (int i = 0; i < 3 * tw; ++i)
            out[i] = clamp_byte(acc[size_t(i)]);
    }
    return result;
}

PhotoImage PhotoImage::scaled_rgb(int edge) const
{
    if (!image_)
        return {};
    // A JPEG carries no alpha channel: it is dropped.
    const QImage rgb =
        image_->format() == QImage::Format_RGB888 ? *image_ : image_->convertToFormat(QImage::Format_RGB888);
    const QSize target = fitted_size(rgb.size(), edge);
    // A picture that already fits skips the resampling but still comes out as RGB without alpha.
    return PhotoImage(target == rgb.size() ? rgb : lanczos3(rgb, target));
}

QByteArray PhotoImage::jpeg(int quality) const
{
    if (!image_)
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The clamp also keeps -1 from reaching Qt, where it means the default quality.
    writer.setQuality(std::clamp(quality, 0, 100));
    // On failure a fresh empty array is returned, so bytes already written to the buffer are not
    // mistaken for a picture.
    if (!writer.write(*image_))
        return {};
    return out;
}
