#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class KitTween;
class QGraphicsOpacityEffect;

// Holds the launcher and the section pages, each filling it, and clips what a slide moves
// out of it. Each child carries a horizontal offset and an opacity that the slides animate.
class ContentArea : public QWidget {
    Q_OBJECT
public:
    explicit ContentArea(QWidget *parent = nullptr);

    void add_layer(QWidget *child);
    void set_offset(QWidget *child, double offset);
    double offset(const QWidget *child) const;
    void set_opacity(QWidget *child, double opacity);
    double opacity(const QWidget *child) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place(QWidget *child);

    QHash<const QWidget *, double> offsets_;
};

// One fade-and-move of a content layer: from transparent at `from` offset to full opacity at
// offset 0, cubic, easing out, on the kit clock.
class LayerSlide : public QObject {
    Q_OBJECT
public:
    LayerSlide(ContentArea &area, QWidget &layer, QObject *parent = nullptr);

    void start(double from_offset, double seconds);
    // Stops a running slide and puts the layer at rest: full opacity, offset 0.
    void settle();
    bool running() const { return !tween_.isNull(); }
    // The length of the slide under way, or of the last one.
    double seconds() const { return seconds_; }

private:
    ContentArea &area_;
    QPointer<QWidget> layer_;
    QPointer<KitTween> tween_;
    double from_ = 0.0;
    double seconds_ = 0.0;
};
