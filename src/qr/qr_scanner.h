#pragma once

#include "app/screen_registry.h"
#include "qr/qr_overlay.h"

#include <QImage>
#include <QPointer>

#include <memory>

class CameraSource;
class Clock;
class ClockTimer;
class KitButton;
class KitLineEdit;
class QLabel;
class QrDecoder;
class SystemServices;

// What the scanner needs of the app.
struct QrScannerContext {
    Clock &clock;
    SystemServices &system;
    // Null where the platform has no camera: the screen then offers manual entry alone.
    CameraSource *camera = nullptr;
};

// Reads a login QR code off the camera, or takes a code typed or pasted by hand, and hands it
// to its opener through scanned(). It signs nobody in itself. Manual entry works in every
// state, with or without a camera.
class QrScannerScreen : public QrOverlay {
    Q_OBJECT
public:
    static constexpr qint64 SCAN_INTERVAL_MS = 250;
    static constexpr qint64 PREVIEW_INTERVAL_MS = 100;
    static constexpr int FRAME_WIDTH = 1280;
    static constexpr int FRAME_HEIGHT = 720;
    static constexpr int FRAMES_TO_SKIP = 6;
    static constexpr int FALLBACK_WIDTH = 640;
    static constexpr int FALLBACK_HEIGHT = 480;
    static constexpr int FALLBACK_SKIP = 3;
    static constexpr int PREVIEW_HEIGHT = 220;
    static constexpr qint64 FRAME_WATCHDOG_MS = 4000;

    enum class StatusKind { Muted, Warning, Danger, Success };

    explicit QrScannerScreen(QrScannerContext context, QWidget *parent = nullptr);
    ~QrScannerScreen() override;

    // Puts the screen under Screens::QR_SCANNER, with this platform's camera where one exists.
    static void register_screen(ScreenRegistry &registry);

    bool camera_available() const { return context_.camera != nullptr; }
    bool camera_active() const { return camera_active_; }
    StatusKind status_kind() const { return status_kind_; }

signals:
    void scanned(const QString &payload);
    void closed();

protected:
    void go_back() override { _close(); }

private:
    void _build();
    void _on_camera_button();
    void _start_camera();
    void _on_permission(bool granted);
    void _open_feed();
    void _start_feed(int width, int height, int skip);
    void _on_watchdog();
    void _on_frame(const QImage &frame);
    void _on_detected(const QString &text);
    void _on_failed(const QString &code);
    void _stop_camera();
    void _on_manual_focus();
    void _on_apply();
    void _finish(const QString &text);
    void _close();
    void _set_status(const QString &text, StatusKind kind);
    void _set_camera_button(const QString &text);

    QrScannerContext context_;
    std::unique_ptr<QrDecoder> decoder_;
    ClockTimer *watchdog_ = nullptr;

    QLabel *status_ = nullptr;
    QWidget *preview_frame_ = nullptr;
    QrPicture *preview_ = nullptr;
    KitButton *camera_button_ = nullptr;
    KitLineEdit *manual_edit_ = nullptr;

    StatusKind status_kind_ = StatusKind::Muted;
    bool camera_active_ = false;
    bool waiting_permission_ = false;
    bool scanned_ = false;
    bool closing_ = false;
    // A frame reached the preview since the running feed started; every feed starts without.
    bool frame_seen_ = false;
    qint64 last_preview_ms_ = -1;
    qint64 last_scan_ms_ = -1;
    QString camera_id_;
    int feed_attempt_ = 0;
};
