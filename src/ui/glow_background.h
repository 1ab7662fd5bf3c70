#pragma once

#include <QImage>
#include <QWidget>

// A full-screen radial glow that screens put behind their content, as their root's first child:
// a soft patch of GLOW at the top centre fading into BG. It fills its parent, stretches its
// picture to its own size and lets every press through.
class GlowBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr int TEXTURE_SIZE = 256;

    explicit GlowBackground(QWidget *parent = nullptr);

    // The picture this background paints; kept even after a palette change.
    QImage texture() const { return texture_; }
    // The shared picture for the palette in force, built on first use.
    static QImage glow_texture();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage texture_;
};
