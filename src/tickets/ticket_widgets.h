#pragma once

#include "tickets/ticket_view_rules.h"
#include "ui/style_box.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QList>

class KitPanel;
class QLabel;
class QScrollArea;

// An answer of a question: a full-width button whose text wraps inside it and which looks the
// same in every state (the marking of the answer is its look). Painted from one style record.
class TicketAnswerButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT = 56;
    static constexpr int RADIUS = 12;
    // The fills of a judged answer, fixed in both themes.
    static inline const QColor CORRECT_FILL{0x12, 0x30, 0x1F};
    static inline const QColor WRONG_FILL{0x31, 0x13, 0x18};

    explicit TicketAnswerButton(const QString &text, QWidget *parent = nullptr);
    // The least height in logical px (MIN_HEIGHT unless set).
    void set_min_height(int logical);
    void set_marking(const QColor &fill, const QColor &border, const QColor &text);
    // The colours of a mark, in the theme of the moment.
    void set_mark(TicketViewRules::AnswerMark mark);
    const StyleBox &box() const { return box_; }
    QColor text_color() const { return text_color_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect text_rect(int width) const;

    StyleBox box_;
    QColor text_color_;
    int min_height_ = MIN_HEIGHT;
};

// A question's picture, fitted to its box without distortion; a tap opens it full size.
class TicketPicture : public QWidget {
    Q_OBJECT
public:
    TicketPicture(const QImage &image, int min_height, QWidget *parent = nullptr);
    // A catalogue's picture path in the app package: ":/..." as it stands, "res://..." and a
    // bare path under the package root.
    static QString package_path(const QString &path);
    // Where a tap opens it: Tab reaches it too, and Enter or Space opens it.
    void make_openable();
    const QImage &image() const { return image_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QImage image_;
    int min_height_;
};

// The pieces the tickets section and its two overlays build alike.
namespace TicketWidgets {

template <typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// A wrapped label in the bold body font.
QLabel *bold(const QString &text, const QString &name);
// A card of the children one under another; named where a name is given.
KitPanel *card_of(const QList<QWidget *> &children, const QString &name = {});
// A scroll area, touch-scrolled, that holds content at its top: the stretch below keeps it
// there, where a layout aligned to the top would take its height from its size hint and cut
// wrapped lines.
QScrollArea *top_scroll(QWidget *content, const QString &name);

// The object names of a question page's parts.
struct QuestionNames {
    QString page;
    QString text;
    // With %1 for the answer's index.
    QString answer;
};

// A question as the learner meets it: the picture where there is one, the text in a card and
// an answer button per answer ("А. text"). The caller wires the taps.
struct QuestionPage {
    QWidget *page = nullptr;
    TicketPicture *picture = nullptr;
    QList<TicketAnswerButton *> answers;
};
QuestionPage question_page(const QJsonObject &question, const QImage &image, int picture_height,
                           const QuestionNames &names);

// Marks each answer for the one chosen and the right one; a judged question takes no more taps.
void mark_answers(const QList<TicketAnswerButton *> &answers, int chosen, int right, bool judged);

} // namespace TicketWidgets
