#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

// Making and reading QR codes.
namespace QrCodec {

// A square QR image of the text, size pixels wide, with a quiet zone of one module; a null
// image when the text is empty or does not fit into a QR code.
QImage encode(const QString &text, int size, const QColor &foreground = Qt::black,
              const QColor &background = Qt::white);

// What reading one picture gave: the text of the first QR code, or why there is none.
struct Reading {
    QString text;
    // Empty with a text; NO_CODE when the picture holds no code, another code when one was
    // found but could not be read.
    QString error;
};
inline const QString NO_CODE = QStringLiteral("no_code");
inline const QString FORMAT = QStringLiteral("format");
inline const QString CHECKSUM = QStringLiteral("checksum");
inline const QString UNSUPPORTED = QStringLiteral("unsupported");

Reading decode(const QImage &image);

} // namespace QrCodec

// Reads QR codes off camera frames on one worker thread. A frame handed over while the last
// one is still being read is dropped, so a slow phone never builds a queue of stale frames.
// Answers arrive on the decoder's own thread.
class QrDecoder : public QObject {
    Q_OBJECT
public:
    explicit QrDecoder(QObject *parent = nullptr);
    // Waits for a frame still being read; its answer is never delivered.
    ~QrDecoder() override;

    // False when the frame was dropped (a null image, or the worker is busy).
    bool decode(const QImage &image);
    bool is_busy() const { return busy_; }

signals:
    void detected(const QString &text);
    // code is one of QrCodec's error codes.
    void failed(const QString &code);

private:
    QThreadPool pool_;
    bool busy_ = false;
};
