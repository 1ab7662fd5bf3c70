#include "qr/qr_scanner.h"

#include "platform/camera_source.h"
#include "platform/clock.h"
#include "platform/qr_codec.h"
#include "platform/system_services.h"
#include "services/app_services.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCamera, "zorvel.camera")

using namespace QrViews;

namespace {

const QString kOpenCamera = QStringLiteral("Открыть камеру");
const QString kStopCamera = QStringLiteral("Остановить камеру");
const QString kAim = QStringLiteral("Наведите камеру на QR-код учителя…");

// The feed is turned upright for a phone held in portrait; desktop cameras deliver upright.
int feed_rotation(const SystemServices &system)
{
    return system.is_android() ? 90 : 0;
}

} // namespace

QrScannerScreen::QrScannerScreen(QrScannerContext context, QWidget *parent) : QrOverlay(0.75, parent), context_(context)
{
    setObjectName(QStringLiteral("QrScanner"));
    watchdog_ = context_.clock.create_timer(this);
    watchdog_->set_single_shot(true);
    connect(watchdog_, &ClockTimer::timeout, this, &QrScannerScreen::_on_watchdog);
    connect(&context_.system, &SystemServices::camera_permission_answered, this, &QrScannerScreen::_on_permission);
    if (context_.camera)
        connect(context_.camera, &CameraSource::frame_ready, this, &QrScannerScreen::_on_frame);
    _build();
    if (camera_available()) {
        _set_status(QStringLiteral("Наведите камеру на QR-код учителя и держите ровно."), StatusKind::Muted);
        _start_camera();
    } else {
        _set_status(QStringLiteral("Камера с QR-сканером недоступна на этом устройстве (нет нативного плагина). "
                                   "Введите код из QR-кода вручную — это штатный способ входа."),
                    StatusKind::Muted);
    }
}

QrScannerScreen::~QrScannerScreen()
{
    _stop_camera();
}

void QrScannerScreen::register_screen(ScreenRegistry &registry)
{
    registry.add(Screens::QR_SCANNER, [](ScreenContext &context) -> QWidget * {
        AppServices &services = context.services;
        std::unique_ptr<CameraSource> camera = create_platform_camera();
        auto *screen = new QrScannerScreen({services.clock(), services.system(), camera.get()});
        // The screen owns its camera; a QObject child goes after the screen has stopped it.
        if (camera)
            camera.release()->setParent(screen);
        return screen;
    });
}

void QrScannerScreen::_build()
{
    QVBoxLayout *column = card_layout();
    QLabel *title = named(UIKit::wrap(UIKit::title(QStringLiteral("Сканер QR-кода"))), "QrScannerTitle");
    column->addWidget(title);
    status_ = named(UIKit::wrapped_muted(QString()), "QrScannerStatus");
    column->addWidget(status_);

    auto *frame = new KitPanel(UIKit::_box(UIKit::SURFACE_ALT, 4, 12));
    preview_frame_ = named(frame, "QrPreviewFrame");
    preview_ = named(new QrPicture(UIKit::px(120), UIKit::px(PREVIEW_HEIGHT)), "QrPreview");
    frame->column()->addWidget(preview_);
    preview_frame_->hide();
    column->addWidget(preview_frame_);

    camera_button_ = named(UIKit::button(kOpenCamera), "QrCameraButton");
    if (!camera_available()) {
        camera_button_->setText(QStringLiteral("Камера недоступна"));
        camera_button_->setEnabled(false);
    }
    connect(camera_button_, &QPushButton::clicked, this, &QrScannerScreen::_on_camera_button);
    column->addWidget(camera_button_);

    column->addWidget(UIKit::divider());
    column->addWidget(
        named(UIKit::wrapped_muted(QStringLiteral("Или введите код из QR-кода вручную — это работает всегда.")),
              "QrManualHint"));
    manual_edit_ = named(UIKit::line_edit(QStringLiteral("Вставьте код или zorvel://login?t=…")), "QrManualEdit");
    connect(manual_edit_, &QLineEdit::returnPressed, this, &QrScannerScreen::_on_apply);
    column->addWidget(manual_edit_);

    KitButton *apply = named(UIKit::button(QStringLiteral("Применить код"), true), "QrApplyButton");
    connect(apply, &QPushButton::clicked, this, &QrScannerScreen::_on_apply);
    column->addWidget(apply);
    KitButton *manual = named(UIKit::button(QStringLiteral("Ввести код вручную")), "QrManualButton");
    connect(manual, &QPushButton::clicked, this, &QrScannerScreen::_on_manual_focus);
    column->addWidget(manual);
    KitButton *cancel = named(UIKit::button(QStringLiteral("Отмена")), "QrCancelButton");
    connect(cancel, &QPushButton::clicked, this, &QrScannerScreen::_close);
    column->addWidget(cancel);
}

// ---- camera

void QrScannerScreen::_on_camera_button()
{
    if (!camera_active_) {
        _start_camera();
        return;
    }
    _stop_camera();
    _set_camera_button(kOpenCamera);
    _set_status(QStringLiteral("Камера выключена. Можно ввести код вручную или снова включить камеру."),
                StatusKind::Muted);
}

void QrScannerScreen::_start_camera()
{
    if (scanned_ || closing_ || camera_active_ || !camera_available())
        return;
    if (!decoder_) {
        decoder_ = std::make_unique<QrDecoder>();
        connect(decoder_.get(), &QrDecoder::detected, this, &QrScannerScreen::_on_detected);
        connect(decoder_.get(), &QrDecoder::failed, this, &QrScannerScreen::_on_failed);
    }
    _set_camera_button(kStopCamera);
    if (!context_.system.has_camera_permission()) {
        _set_status(QStringLiteral("Разрешите доступ к камере в системном диалоге…"), StatusKind::Muted);
        waiting_permission_ = true;
        context_.system.request_camera_permission();
        return;
    }
    _open_feed();
}

void QrScannerScreen::_on_permission(bool granted)
{
    if (!waiting_permission_)
        return;
    waiting_permission_ = false;
    if (scanned_ || closing_)
        return;
    if (granted) {
        _open_feed();
        return;
    }
    _set_camera_button(kOpenCamera);
    _set_status(
        QStringLiteral("Доступ к камере запрещён. Разрешите его в настройках приложения или введите код вручную."),
        StatusKind::Danger);
}

void QrScannerScreen::_open_feed()
{
    if (!context_.camera || camera_active_)
        return;
    const QList<CameraInfo> cameras = context_.camera->cameras();
    qCInfo(lcCamera, "[CAM] доступно камер: %d", int(cameras.size()));
    if (cameras.isEmpty()) {
        _set_status(QStringLiteral("Плагин камеры не видит камер на устройстве. Введите код вручную."),
                    StatusKind::Warning);
        _set_camera_button(kOpenCamera);
        return;
    }
    CameraInfo chosen = cameras.first();
    for (const CameraInfo &camera : cameras) {
        if (!camera.front) {
            chosen = camera;
            break;
        }
    }
    camera_id_ = chosen.id;
    qCInfo(lcCamera, "[CAM] выбрана камера id=%s front=%s sensor=%d размеров=%d", qPrintable(chosen.id),
           chosen.front ? "true" : "false", chosen.sensor_orientation, chosen.output_sizes);
    feed_attempt_ = 0;
    _start_feed(FRAME_WIDTH, FRAME_HEIGHT, FRAMES_TO_SKIP);
}

void QrScannerScreen::_start_feed(int width, int height, int skip)
{
    FeedRequest request;
    request.camera_id = camera_id_;
    request.width = width;
    request.height = height;
    request.frames_to_skip = skip;
    request.rotation = feed_rotation(context_.system);
    qCInfo(lcCamera, "[CAM] start feed %dx%d skip=%d rot=%d camera=%s", width, height, skip, request.rotation,
           qPrintable(camera_id_));
    // Each feed waits for its own first frame: a camera stopped and started again after
    // delivering frames is watched as closely as the first time.
    frame_seen_ = false;
    context_.camera->start_feed(request);
    camera_active_ = true;
    _set_status(kAim, StatusKind::Muted);
    watchdog_->start(FRAME_WATCHDOG_MS);
}

void QrScannerScreen::_on_watchdog()
{
    if (!camera_active_ || frame_seen_ || scanned_ || closing_)
        return;
    if (feed_attempt_ == 0) {
        feed_attempt_ = 1;
        qCInfo(lcCamera, "[CAM] кадры не пришли за %.0f c — пробую %dx%d", FRAME_WATCHDOG_MS / 1000.0, FALLBACK_WIDTH,
               FALLBACK_HEIGHT);
        context_.camera->stop();
        camera_active_ = false;
        _start_feed(FALLBACK_WIDTH, FALLBACK_HEIGHT, FALLBACK_SKIP);
        return;
    }
    _set_status(QStringLiteral("Кадры с камеры не приходят. Проверьте разрешение камеры в настройках Android, "
                               "закройте другие приложения с камерой или введите код вручную."),
                StatusKind::Warning);
}

void QrScannerScreen::_on_frame(const QImage &frame)
{
    if (frame.isNull() || scanned_ || closing_ || !camera_active_)
        return;
    if (!frame_seen_) {
        frame_seen_ = true;
        qCInfo(lcCamera, "[CAM] первый кадр %dx%d", frame.width(), frame.height());
    }
    const qint64 now = context_.clock.monotonic_ms();
    if (last_preview_ms_ < 0 || now - last_preview_ms_ >= PREVIEW_INTERVAL_MS) {
        last_preview_ms_ = now;
        preview_->set_image(frame);
        preview_frame_->show();
    }
    if (last_scan_ms_ >= 0 && now - last_scan_ms_ < SCAN_INTERVAL_MS)
        return;
    last_scan_ms_ = now;
    if (decoder_)
        decoder_->decode(frame); // dropped while the last frame is still being read
}

void QrScannerScreen::_on_detected(const QString &text)
{
    if (scanned_)
        return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    scanned_ = true;
    _set_status(QStringLiteral("QR-код распознан"), StatusKind::Success);
    _stop_camera();
    _finish(trimmed);
}

void QrScannerScreen::_on_failed(const QString &code)
{
    if (scanned_ || code.isEmpty() || code == QrCodec::NO_CODE)
        return;
    _set_status(QStringLiteral("Не удалось распознать кадр, наведите камеру ровнее…"), StatusKind::Muted);
}

void QrScannerScreen::_stop_camera()
{
    if (context_.camera && camera_active_)
        context_.camera->stop();
    camera_active_ = false;
    waiting_permission_ = false;
    if (watchdog_)
        watchdog_->stop();
    if (preview_frame_)
        preview_frame_->hide();
}

// ---- manual entry and closing

void QrScannerScreen::_on_manual_focus()
{
    manual_edit_->setFocus(Qt::OtherFocusReason);
    _set_status(QStringLiteral("Введите код из QR-кода (6 цифр) или ссылку zorvel://login?t=…"), StatusKind::Muted);
}

void QrScannerScreen::_on_apply()
{
    const QString text = manual_edit_->text().trimmed();
    if (text.isEmpty()) {
        _set_status(QStringLiteral("Введите код из QR-кода"), StatusKind::Danger);
        return;
    }
    _finish(text);
}

void QrScannerScreen::_finish(const QString &text)
{
    if (closing_)
        return;
    const QString payload = text.trimmed();
    if (payload.isEmpty()) {
        _set_status(QStringLiteral("Пустой код, попробуйте ещё раз"), StatusKind::Danger);
        return;
    }
    emit scanned(payload);
    _close();
}

void QrScannerScreen::_close()
{
    if (closing_)
        return;
    closing_ = true;
    _stop_camera();
    emit closed();
    hide();
    deleteLater();
}

void QrScannerScreen::_set_status(const QString &text, StatusKind kind)
{
    const bool changed = text != status_->text();
    status_kind_ = kind;
    status_->setText(text);
    // A warning or a refusal must be read even by a user scrolled down to the manual entry;
    // the quieter hints do not take the card away from the field being typed in.
    if (changed && (kind == StatusKind::Warning || kind == StatusKind::Danger))
        bring_into_view(status_);
    QColor color = UIKit::MUTED;
    switch (kind) {
    case StatusKind::Muted:
        break;
    case StatusKind::Warning:
        color = UIKit::WARNING;
        break;
    case StatusKind::Danger:
        color = UIKit::DANGER;
        break;
    case StatusKind::Success:
        color = UIKit::SUCCESS;
        break;
    }
    UIKit::set_text_color(status_, color);
}

void QrScannerScreen::_set_camera_button(const QString &text)
{
    if (camera_available())
        camera_button_->setText(text);
}
