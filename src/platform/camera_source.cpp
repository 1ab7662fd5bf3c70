/*
 * Delivers camera frames as images through a Qt Multimedia capture session. The session and its
 * sink are wired once at construction, while a camera object exists only between start_feed() and
 * stop(). Each frame reaching the sink passes through _on_frame(), which thins the stream,
 * converts and turns the picture, and emits it. The stored request and the skip counter steer that
 * step, so they are set before the camera starts.
 */
#include "platform/camera_source.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdlib>
#include <limits>

namespace {

class QtCameraSource final : public CameraSource {
public:
    explicit QtCameraSource(QObject *parent) : CameraSource(parent)
    {
        session_.setVideoSink(&sink_);
        connect(&sink_, &QVideoSink::videoFrameChanged, this, &QtCameraSource::_on_frame);
    }
    ~QtCameraSource() override { stop(); }

    QList<CameraInfo> cameras() const override
    {
        QList<CameraInfo> list;
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            CameraInfo info;
            info.id = QString::fromUtf8(device.id());
            info.front = device.position() == QCameraDevice::FrontFace;
            info.output_sizes = int(device.photoResolutions().size());
            list.append(info);
        }
        return list;
    }

    void start_feed(const FeedRequest &request) override
    {
        stop();
        QCameraDevice chosen;
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            if (QString::fromUtf8(device.id()) == request.camera_id)
                chosen = device;
        }
        // An unknown id ends here with no feed at all, as the earlier one is already stopped;
        // is_running() then tells the caller.
        if (chosen.isNull())
            return;
        request_ = request;
        skipped_ = 0;
        camera_ = std::make_unique<QCamera>(chosen);
        const QCameraFormat format = nearest_format(chosen, request.width, request.height);
        // A device that lists no formats gives a null one, and the camera keeps its default.
        if (!format.isNull())
            camera_->setCameraFormat(format);
        session_.setCamera(camera_.get());
        camera_->start();
    }

    void stop() override
    {
        if (!camera_)
            return;
        camera_->stop();
        // Detached before the camera is destroyed, so the session does not hold on to a dying
        // object.
        session_.setCamera(nullptr);
        camera_.reset();
    }

    bool is_running() const override { return camera_ && camera_->isActive(); }

private:
    // Distance is the width difference plus the height difference. For a wish of 1280x720,
    // 1920x1080 scores 640 + 360 = 1000 and 640x480 scores 640 + 240 = 880, so the smaller one
    // wins. On a tie the first listed stays.
    static QCameraFormat nearest_format(const QCameraDevice &device, int width, int height)
    {
        QCameraFormat best;
        long best_distance = std::numeric_limits<long>::max();
        for (const QCameraFormat &format : device.videoFormats()) {
            const QSize size = format.resolution();
            const long distance = std::labs(long(size.width()) - width) + std::labs(long(size.height()) - height);
            if (distance < best_distance) {
                best_distance = distance;
                best = format;
            }
        }
        return best;
    }

    void _on_frame(const QVideoFrame &frame)
    {
        // Drops a frame that arrives when no feed is set up, such as after stop().
        if (!camera_ || !frame.isValid())
            return;
        // With frames_to_skip at 2, frames one and two are dropped and the third goes on; with 0
        // every frame does.
        if (skipped_ < request_.frames_to_skip) {
            ++skipped_;
            return;
        }
        skipped_ = 0;
        QImage image = frame.toImage();
        if (image.isNull())
            return;
        // Whole turns are left out to spare the copy. A quarter turn swaps the width and height
        // that listeners see.
        if (request_.rotation % 360 != 0)
            image = image.transformed(QTransform().rotate(request_.rotation));
        emit frame_ready(image);
    }

    QMediaCaptureSession session_;
    QVideoSink sink_;
    std::unique_ptr<QCamera> camera_;
    FeedRequest request_;
    int skipped_ = 0;
};

} // namespace

std::unique_ptr<CameraSource> create_platform_camera()
{
    if (QMediaDevices::videoInputs().isEmpty())
        return nullptr;
    return std::make_unique<QtCameraSource>(nullptr);
}
