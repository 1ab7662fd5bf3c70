#pragma once

#include "platform/camera_source.h"
#include "platform/qr_codec.h"

#include <QList>

#include <algorithm>

// A camera the test drives: it lists the cameras the test sets, records every feed it is
// asked for and delivers only the frames the test feeds it while a feed runs.
class FakeCameraSource final : public CameraSource {
    Q_OBJECT
public:
    using CameraSource::CameraSource;

    QList<CameraInfo> cameras() const override { return cameras_; }
    void start_feed(const FeedRequest &request) override
    {
        feeds.append(request);
        running_ = true;
    }
    void stop() override
    {
        if (running_)
            ++stops;
        running_ = false;
    }
    bool is_running() const override { return running_; }

    void set_cameras(const QList<CameraInfo> &cameras) { cameras_ = cameras; }
    // Delivers a frame as the camera would; nothing while no feed runs.
    bool feed(const QImage &frame)
    {
        if (!running_)
            return false;
        emit frame_ready(frame);
        return true;
    }
    // A camera picture of a QR code: the code on a grey desk, as a phone sees it.
    static QImage frame_of(const QString &text, int width = 640, int height = 480)
    {
        QImage frame(width, height, QImage::Format_RGB32);
        frame.fill(QColor(120, 120, 120));
        const int side = std::min(width, height) * 2 / 3;
        const QImage code = QrCodec::encode(text, side);
        for (int y = 0; y < code.height(); ++y) {
            for (int x = 0; x < code.width(); ++x)
                frame.setPixel((width - side) / 2 + x, (height - side) / 2 + y, code.pixel(x, y));
        }
        return frame;
    }

    QList<FeedRequest> feeds;
    int stops = 0;

private:
    QList<CameraInfo> cameras_{{QStringLiteral("front-1"), true, 270, 4}, {QStringLiteral("back-0"), false, 90, 6}};
    bool running_ = false;
};
