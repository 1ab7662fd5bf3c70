// Draws the launcher's tile icons, one PNG per section key, into the folder given on the
// command line (art/tabs). Run by hand when an icon changes; the images are committed.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Side of the square image in pixels. The drawing functions use fixed coordinates around the
// centre at 64, so changing this number alone resizes the tile but not the pictures.
constexpr int SIZE = 128;

// One closed outline, mirrored about x = 64, that runs down the right side, around the door gap
// from x = 72 to 56 and up the left side.
void house(QPainter &p)
{
    QPainterPath path;
    path.moveTo(64, 30);
    path.lineTo(98, 60);
    path.lineTo(90, 60);
    path.lineTo(90, 96);
    path.lineTo(72, 96);
    path.lineTo(72, 74);
    path.lineTo(56, 74);
    path.lineTo(56, 96);
    path.lineTo(38, 96);
    path.lineTo(38, 60);
    path.lineTo(30, 60);
    path.closeSubpath();
    p.fillPath(path, Qt::white);
}

void wheel(QPainter &p)
{
    p.setPen(QPen(Qt::white, 8));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the outline: with a width of 8, a radius of 32 gives a ring from 28 to
    // 36.
    p.drawEllipse(QPointF(64, 64), 32, 32);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(64, 64), 7, 7);
    p.drawLine(QPointF(36, 60), QPointF(92, 60));
    p.drawLine(QPointF(64, 64), QPointF(64, 94));
}

void book(QPainter &p)
{
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The pages are 4 apart but the pen is 6 wide, so their inner edges cover 59 to 65 and 63 to
    // 69 and merge into one spine.
    p.drawRoundedRect(QRectF(30, 36, 32, 58), 4, 4);
    p.drawRoundedRect(QRectF(66, 36, 32, 58), 4, 4);
    p.drawLine(QPointF(38, 52), QPointF(54, 52));
    p.drawLine(QPointF(38, 64), QPointF(54, 64));
    p.drawLine(QPointF(74, 52), QPointF(90, 52));
    p.drawLine(QPointF(74, 64), QPointF(90, 64));
}

void notepad(QPainter &p)
{
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(36, 28, 56, 72), 6, 6);
    for (int y : {48, 62, 76})
        p.drawLine(QPointF(48, y), QPointF(80, y));
}

void calendar(QPainter &p)
{
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(30, 36, 68, 60), 6, 6);
    p.drawLine(QPointF(30, 52), QPointF(98, 52));
    p.drawLine(QPointF(48, 28), QPointF(48, 42));
    p.drawLine(QPointF(80, 28), QPointF(80, 42));
    // From here on shapes are filled without an outline, so the day cells keep their exact 9 by 8
    // size.
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(42 + col * 16, 60 + row * 14, 9, 8));
}

// The scale changes the size of the head and the width of the body but not the heights, so figures
// of different scale still stand on the same line at y = 96.
void person(QPainter &p, double cx, double scale)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(cx, 50), 13 * scale, 13 * scale);
    QPainterPath body;
    body.addRoundedRect(QRectF(cx - 22 * scale, 68, 44 * scale, 28), 14, 14);
    p.drawPath(body);
}

void students(QPainter &p)
{
    // At 0.85 a body reaches 18.7 to each side, so the two overlap between about 61 and 67 and
    // join into one shape, while the heads stay apart.
    person(p, 48, 0.85);
    person(p, 80, 0.85);
}

void users(QPainter &p)
{
    person(p, 64, 1.0);
}

void ticket(QPainter &p)
{
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(30, 36, 68, 56), 8, 8);
    QPainterPath check;
    check.moveTo(48, 64);
    check.lineTo(60, 76);
    check.lineTo(82, 52);
    p.drawPath(check);
}

void bubble(QPainter &p)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(28, 32, 72, 50), 16, 16);
    QPainterPath tail;
    tail.moveTo(46, 78);
    tail.lineTo(40, 98);
    tail.lineTo(64, 80);
    tail.closeSubpath();
    // The tail starts inside the bubble, at y = 78 against a lower edge of 82. Uniting the paths
    // gives one outline; merely adding one to the other would leave the overlap unfilled under the
    // default odd-even rule.
    p.fillPath(path.united(tail), Qt::white);
}

void question(QPainter &p)
{
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise: from the
    // left side over the top to the lower right, near where the stem begins.
    p.drawArc(QRectF(46, 28, 36, 34), 180 * 16, -250 * 16);
    QPainterPath stem;
    stem.moveTo(70, 58);
    stem.quadTo(64, 64, 64, 76);
    p.drawPath(stem);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(64, 94), 6, 6);
}

void gear(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        // Saving and restoring undoes the move and the turn, so each tooth is placed from the
        // untouched origin and the angles don't add up.
        p.save();
        p.translate(64, 64);
        p.rotate(i * 45.0);
        p.drawRoundedRect(QRectF(-7, -38, 14, 18), 3, 3);
        p.restore();
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(64, 64), 26, 26);
    QPainterPath hole;
    hole.addEllipse(QPointF(64, 64), 10, 10);
    // The teeth start 20 from the centre and the ring reaches 26, so they join without a gap. The
    // cut-out of radius 10 lets the tile colour show.
    p.drawPath(ring.subtracted(hole));
}

void star(QPainter &p)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Even points lie on the outer radius and odd ones on the inner. The angle starts at -90
        // because y grows downwards, which puts the first tip at the top, at (64, 30).
        const double radius = i % 2 == 0 ? 36.0 : 15.0;
        const double angle = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF point(64 + radius * qCos(angle), 66 + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.fillPath(path, Qt::white);
}

void door(QPainter &p)
{
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without a brush the open frame and the arrow head are stroked as lines; a brush would fill
    // them as if they were closed.
    p.setBrush(Qt::NoBrush);
    QPainterPath frame;
    frame.moveTo(66, 34);
    frame.lineTo(40, 34);
    frame.lineTo(40, 94);
    frame.lineTo(66, 94);
    p.drawPath(frame);
    p.drawLine(QPointF(58, 64), QPointF(96, 64));
    QPainterPath head;
    head.moveTo(84, 52);
    head.lineTo(96, 64);
    head.lineTo(84, 76);
    p.drawPath(head);
}

// The key becomes the file name without its extension, and the function draws the white picture on
// a tile already filled with the colour.
struct Icon {
    const char *key;
    QColor colour;
    void (*draw)(QPainter &);
};

} // namespace

// Without an argument the folder is taken relative to the current directory. The first image that
// can't be saved ends the run with code 1; those written before it stay.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("art/tabs");
    QDir().mkpath(folder);
    const Icon icons[] = {
        {"home", QColor(0x3d, 0x7b, 0xf2), house},     {"instructor", QColor(0x12, 0x9c, 0x8c), wheel},
        {"theory", QColor(0x7b, 0x5c, 0xe6), book},    {"journal", QColor(0xd9, 0x8a, 0x1c), notepad},
        {"slots", QColor(0x22, 0x9b, 0xd6), calendar}, {"students", QColor(0x2f, 0xa6, 0x5a), students},
        {"users", QColor(0x53, 0x6d, 0xa8), users},    {"tickets", QColor(0xe0, 0x5a, 0x2b), ticket},
        {"chat", QColor(0x18, 0xa8, 0xb8), bubble},    {"help", QColor(0x8e, 0x6b, 0x3d), question},
        {"settings", QColor(0x64, 0x70, 0x84), gear},  {"authors", QColor(0xc9, 0x3f, 0x8f), star},
        {"exit", QColor(0xd2, 0x3c, 0x3c), door},
    };
    for (const Icon &icon : icons) {
        QImage image(SIZE, SIZE, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first; this also keeps the area
        // outside the rounded tile transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath back;
        back.addRoundedRect(QRectF(4, 4, SIZE - 8, SIZE - 8), 30, 30);
        painter.fillPath(back, icon.colour);
        // Called after the tile is filled, which would otherwise cover the picture. The painter is
        // new for each icon, so a pen or brush left set by one function doesn't reach the next.
        icon.draw(painter);
        painter.end();
        if (!image.save(folder + QLatin1Char('/') + QLatin1String(icon.key) + QStringLiteral(".png")))
            return 1;
    }
    return 0;
}
