#pragma once

#include "ui/layer_host.h"

#include <QColor>
#include <QPointer>
#include <QString>

class KitButton;
class QLabel;

// A thin maintenance strip along the top of the screen on drawing layer 190: a small gear, the
// window's hours and "Назад". Everything but the strip lets touches through. Hidden until
// show_banner.
class MaintenanceBanner : public Layer {
    Q_OBJECT
public:
    static constexpr int LAYER = LayerHost::MAINTENANCE_BANNER;
    static constexpr const char *NAME = "MaintenanceBanner";
    static inline const QString BANNER_TEXT = QStringLiteral("Технические работы · 23:00–01:00");
    static inline const QString BACK_TEXT = QStringLiteral("Назад");

    static inline const QColor BG_COLOR{0x14, 0x1A, 0x2E};
    static inline const QColor TEXT_COLOR{0xF5, 0xF1, 0xEC};
    static inline const QColor ACCENT_COLOR{0xFF, 0x6B, 0x00};
    static inline const QColor INFO_COLOR{0x2D, 0xD4, 0xBF};

    explicit MaintenanceBanner(QWidget *parent = nullptr);

    // Does nothing until the banner is on a window's layer host.
    void show_banner();
    void hide_banner();
    QString banner_text() const;
    QString back_text() const;

    void setVisible(bool visible) override;

signals:
    void back_requested();

private:
    bool wanted_visible_ = false;
    QPointer<QLabel> text_;
    QPointer<KitButton> back_;
};
