#pragma once

#include <QColor>
#include <QWidget>

// The splash's logo: a soft circular glow with the app's first letter over it. Painted, so
// that the scale, opacity and tints the splash animates are plain properties a test can read.
class BootLogo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE set_scale)
    Q_PROPERTY(double opacity READ opacity WRITE set_opacity)
    Q_PROPERTY(QColor letter_tint READ letter_tint WRITE set_letter_tint)
    Q_PROPERTY(double glow_brightness READ glow_brightness WRITE set_glow_brightness)
    Q_PROPERTY(double glow_opacity READ glow_opacity WRITE set_glow_opacity)
public:
    static constexpr int GLOW_SIZE = 126;
    static constexpr int LETTER_SIZE = 84;
    static constexpr double GLOW_ALPHA = 0.14;
    static constexpr double SHADOW_ALPHA = 0.35;
    static constexpr int SHADOW_SIZE = 24;

    BootLogo(const QString &letter, const QColor &accent, QWidget *parent = nullptr);

    QString letter() const { return letter_; }
    QColor accent() const { return accent_; }

    double scale() const { return scale_; }
    void set_scale(double scale);
    double opacity() const { return opacity_; }
    void set_opacity(double opacity);
    QColor letter_tint() const { return letter_tint_; }
    void set_letter_tint(const QColor &tint);
    double glow_brightness() const { return glow_brightness_; }
    void set_glow_brightness(double brightness);
    double glow_opacity() const { return glow_opacity_; }
    void set_glow_opacity(double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString letter_;
    QColor accent_;
    double scale_ = 1.0;
    double opacity_ = 1.0;
    QColor letter_tint_ = Qt::white; // multiplies the accent colour of the letter
    double glow_brightness_ = 1.0;
    double glow_opacity_ = 1.0;
};

// The small dot under the title that pulses while the app starts.
class BootDot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE set_opacity)
public:
    static constexpr int SIZE = 10;

    BootDot(const QColor &color, QWidget *parent = nullptr);

    double opacity() const { return opacity_; }
    void set_opacity(double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
    double opacity_ = 1.0;
};
