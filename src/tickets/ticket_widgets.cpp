/*
 * Builds and paints the parts of a question page: wrapping answer buttons, a picture fitted to its
 * box, cards and a scroll area. question_page puts them together from a question's JSON and
 * returns pointers to the picture and the buttons, so that the caller can wire their taps. Later
 * mark_answers walks the same button list, whose order is the answer index, and gives each button
 * its mark and its enabled state. Both widgets tell the layout their height for a given width, and
 * painting follows the same geometry.
 */
#include "tickets/ticket_widgets.h"

#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

namespace {

// The text colour on a fixed fill of a judged answer: the theme's text where it reads there,
// else the light text of the dark palette (the light theme's dark text would be lost on a dark
// green or red).
QColor text_on(const QColor &fill)
{
    // The comparison uses the theme's text colour of the moment, so the same fill can get a
    // different text colour after a theme change.
    if (UIKit::contrast_ratio(UIKit::TEXT, fill) >= UIKit::TEXT_CONTRAST)
        return UIKit::TEXT;
    return UIKit::PALETTES().value(UIKit::MODE_DARK).value(QStringLiteral("text")).value<QColor>();
}

} // namespace

// --- TicketAnswerButton -----------------------------------------------------------------------

TicketAnswerButton::TicketAnswerButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(UIKit::font(UIKit::BODY_FONT_SIZE));
    setCursor(Qt::PointingHandCursor);
    // Chosen by tap or by its key on the view; a focus frame would be a look of its own.
    setFocusPolicy(Qt::NoFocus);
    // The layout asks for the height at the width it gives, so a long answer gets its lines.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    box_.border_width = 1;
    box_.set_radius(RADIUS);
    // The same colours as Mark::Open, so a new button looks untouched before its first set_mark.
    set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::TEXT);
}

void TicketAnswerButton::set_min_height(int logical)
{
    // Kept unscaled: UIKit::px is applied where the height is measured. updateGeometry makes the
    // layout ask for the size again.
    min_height_ = logical;
    updateGeometry();
}

void TicketAnswerButton::set_marking(const QColor &fill, const QColor &border, const QColor &text)
{
    // Only colours change here, so a repaint is enough and the layout is left alone.
    box_.fill = fill;
    box_.border_color = border;
    text_color_ = text;
    update();
}

// The colours are picked at the time of the call and stored, so after a theme change the mark has
// to be set again for the button to follow.
void TicketAnswerButton::set_mark(TicketViewRules::AnswerMark mark)
{
    using Mark = TicketViewRules::AnswerMark;
    switch (mark) {
    case Mark::Open:
        set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::TEXT);
        break;
    case Mark::Chosen:
        set_marking(UIKit::SURFACE, UIKit::ACCENT, UIKit::TEXT);
        break;
    case Mark::Right:
        set_marking(CORRECT_FILL, UIKit::SUCCESS, text_on(CORRECT_FILL));
        break;
    case Mark::Wrong:
        set_marking(WRONG_FILL, UIKit::DANGER, text_on(WRONG_FILL));
        break;
    case Mark::Passed:
        set_marking(UIKit::SURFACE_ALT, UIKit::BORDER, UIKit::MUTED);
        break;
    }
}

QRect TicketAnswerButton::text_rect(int width) const
{
    const int pad = UIKit::px(14);
    // The height of 0 is a filler: callers use only the left, top and width. A width below the two
    // paddings would go negative, so it is held at 1; with 14 px of padding a width of 20 gives 1,
    // not -8.
    return QRect(pad, pad, std::max(1, width - 2 * pad), 0);
}

int TicketAnswerButton::heightForWidth(int width) const
{
    const QRect area = text_rect(width);
    // Measured with the inset width, font and word wrap that paintEvent draws with, otherwise the
    // lines could break elsewhere and be cut. The 100000 is just a height that no answer reaches.
    // With 14 px of padding, text 60 px high asks for 88, while a line of 20 px gives 48 and is
    // raised to a minimum of 56.
    const QRect needed =
        QFontMetrics(font()).boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft, text());
    return std::max(UIKit::px(min_height_), needed.height() + 2 * area.top());
}

QSize TicketAnswerButton::sizeHint() const
{
    // The hint is taken at the present width, but never under the scaled 240, so that a button not
    // yet laid out does not report the tall column of a very narrow one.
    const int width = std::max(UIKit::px(240), this->width());
    return QSize(width, heightForWidth(width));
}

QSize TicketAnswerButton::minimumSizeHint() const
{
    // Leaves the text out; the height the text needs comes from heightForWidth.
    return QSize(UIKit::px(120), UIKit::px(min_height_));
}

void TicketAnswerButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    StylePaint::paint(painter, QRectF(rect()), box_, UIKit::scale_factor());
    painter.setPen(text_color_);
    painter.setFont(font());
    const QRect area = text_rect(width());
    // Only the side insets are used here: the rectangle spans the full height, and the text is
    // centred in it when the button is taller than its lines.
    painter.drawText(QRect(area.left(), 0, area.width(), height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

// --- TicketPicture ---------------------------------------------------------------------------

QString TicketPicture::package_path(const QString &path)
{
    if (path.startsWith(QStringLiteral(":/")))
        return path;
    if (path.startsWith(QStringLiteral("res://")))
        return QStringLiteral(":/") + path.mid(6);
    return QStringLiteral(":/") + path;
}

TicketPicture::TicketPicture(const QImage &image, int min_height, QWidget *parent)
    : QWidget(parent), image_(image), min_height_(min_height)
{
    setObjectName(QStringLiteral("TicketPicture"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The height is used as given, without UIKit::px, so the caller passes it already scaled.
    setMinimumHeight(min_height_);
}

int TicketPicture::heightForWidth(int width) const
{
    // Without an image there is no ratio to follow, and a width of 0 would be divided by below.
    if (image_.isNull() || image_.width() <= 0)
        return min_height_;
    // The height follows the image's proportions between the minimum and twice the minimum. With a
    // minimum of 200, an 800 by 400 image at width 600 gets 300; at width 1000 it would need 500
    // and is held at 400.
    return std::max(min_height_, std::min(width * image_.height() / image_.width(), min_height_ * 2));
}

void TicketPicture::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Where the clamped height does not match the proportions, the image is shrunk to fit and
    // centred, leaving empty margins rather than being stretched.
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
    if (hasFocus()) {
        const int line = UIKit::px(2);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(UIKit::ACCENT, line));
        painter.setBrush(Qt::NoBrush);
        // The frame is moved in by half the pen's width, as a stroke lies half on each side of its
        // path and the outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2.0, line / 2.0, -line / 2.0, -line / 2.0), UIKit::px(8),
                                UIKit::px(8));
    }
}

// The focus policy also serves as the switch that keyPressEvent reads. Mouse taps do not depend on
// it: a left release inside emits tapped either way.
void TicketPicture::make_openable()
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Увеличить картинку"));
}

void TicketPicture::keyPressEvent(QKeyEvent *event)
{
    // A widget has no focus policy until make_openable sets one, so a picture that was not made
    // openable passes its keys on.
    if (focusPolicy() == Qt::NoFocus) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (UIKit::is_press_key(event)) {
        // Accepted so that the press stops here and does not travel on to the parent widget's key
        // handling.
        event->accept();
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TicketPicture::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus frame is drawn by paintEvent, so a change of focus has to bring a repaint.
    update();
}

void TicketPicture::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TicketPicture::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // As a button: a press carried off the picture before it is let go opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// --- TicketWidgets ---------------------------------------------------------------------------

namespace TicketWidgets {

QLabel *bold(const QString &text, const QString &name)
{
    QLabel *label = UIKit::wrap(named(UIKit::label(text), name));
    label->setFont(UIKit::bold_font(UIKit::BODY_FONT_SIZE));
    return label;
}

KitPanel *card_of(const QList<QWidget *> &children, const QString &name)
{
    KitPanel *card = UIKit::card();
    // Without a name the card keeps whatever object name UIKit::card gave it.
    if (!name.isEmpty())
        card->setObjectName(name);
    card->column()->setSpacing(UIKit::px(8));
    for (QWidget *child : children)
        card->column()->addWidget(child);
    return card;
}

QScrollArea *top_scroll(QWidget *content, const QString &name)
{
    QScrollArea *scroll = named(UIKit::scroll(), name);
    // The holder follows the viewport's width, which is what lets wrapped labels and answers work
    // out their height.
    scroll->setWidgetResizable(true);
    auto *holder = UIKit::vbox(0);
    UIKit::box_layout(holder)->addWidget(content);
    UIKit::box_layout(holder)->addStretch(1);
    scroll->setWidget(holder);
    UIKit::attach_touch_scroll(scroll);
    return scroll;
}

// The page comes back without a parent, so the caller has to place it. The picture and the buttons
// belong to the page and must not be used after it is gone; picture stays null when the image is
// null.
QuestionPage question_page(const QJsonObject &question, const QImage &image, int picture_height,
                           const QuestionNames &names)
{
    QuestionPage out;
    out.page = named(UIKit::vbox(10), names.page);
    QBoxLayout *layout = UIKit::box_layout(out.page);
    if (!image.isNull()) {
        out.picture = new TicketPicture(image, picture_height);
        layout->addWidget(out.picture);
    }
    layout->addWidget(card_of({bold(UIKit::text_of(question.value(QStringLiteral("text"))), names.text)}));
    const QJsonArray answers = question.value(QStringLiteral("answers")).toArray();
    // A missing or non-array "answers" value reads as an empty list and gives a page without
    // buttons.
    for (int i = 0; i < answers.size(); ++i) {
        auto *button =
            new TicketAnswerButton(TicketViewRules::letter(i) + QStringLiteral(". ") + UIKit::text_of(answers.at(i)));
        // A name pattern of "answer_%1" gives "answer_2" for the third button.
        button->setObjectName(names.answer.arg(i));
        out.answers.append(button);
        layout->addWidget(button);
    }
    return out;
}

void mark_answers(const QList<TicketAnswerButton *> &answers, int chosen, int right, bool judged)
{
    for (int i = 0; i < answers.size(); ++i) {
        answers.at(i)->set_mark(TicketViewRules::answer_mark(i, chosen, right, judged));
        // Disabling blocks further clicks without changing the look, as the button's painting does
        // not read the enabled state. A call with judged false opens the buttons again.
        answers.at(i)->setEnabled(!judged);
    }
}

} // namespace TicketWidgets
