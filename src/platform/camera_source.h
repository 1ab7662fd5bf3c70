#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// One camera as the platform lists it.
struct CameraInfo {
    QString id;
    bool front = false;
    // Degrees the sensor is turned against the device's natural orientation.
    int sensor_orientation = 0;
    int output_sizes = 0;
};

// What a feed is asked for. The size is a wish: the camera delivers the nearest it has.
struct FeedRequest {
    QString camera_id;
    int width = 0;
    int height = 0;
    // Frames dropped between two delivered ones.
    int frames_to_skip = 0;
    // Degrees clockwise that every delivered frame is turned by.
    int rotation = 0;
};

// Frames from a camera. Qt Multimedia stands behind it where a camera exists; tests feed
// pictures of their own. Frames arrive on the source's own thread.
class CameraSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<CameraInfo> cameras() const = 0;
    // Starts a feed; a running one is stopped first.
    virtual void start_feed(const FeedRequest &request) = 0;
    virtual void stop() = 0;
    virtual bool is_running() const = 0;

signals:
    void frame_ready(const QImage &frame);
};

// The camera of this platform through Qt Multimedia, owned by the caller; null where no camera
// exists.
std::unique_ptr<CameraSource> create_platform_camera();
