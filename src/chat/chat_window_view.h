#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

class Conversation;
class KitButton;
class KitLineEdit;
class KitSpinner;
class MessageListView;
class QScrollArea;
class QStackedWidget;

// A one-line label that cuts its text with an ellipsis when it is too long for its room.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void set_full_text(const QString &text);
    QString full_text() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    QString full_;
};

// The theme's background at 88 % over the whole window; it takes every press, so nothing behind
// the window can be touched. A class of its own: the shell's pass over the display's unsafe
// edges is for the window's plain layers, not for it.
class ChatBackdrop final : public QWidget {
    Q_OBJECT
public:
    explicit ChatBackdrop(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// The chat window's widgets, built from the kit: the backdrop, the list layer and the
// conversation layer with its header, hint line, message area and input row. The window wires
// them.
namespace ChatWindowView {

QWidget *backdrop(QWidget *window);

struct ListLayer {
    QWidget *layer = nullptr;
    KitButton *close = nullptr;
    // Where the embedded chat list goes.
    QWidget *body = nullptr;
};
ListLayer list_layer(QWidget *window);

struct ConversationLayer {
    QWidget *layer = nullptr;
    KitButton *back = nullptr;
    ElidedLabel *title = nullptr;
    QWidget *presence_row = nullptr;
    QLabel *presence = nullptr;
    QLabel *status = nullptr;
    KitButton *reload = nullptr;
    KitButton *menu = nullptr;
    QWidget *guest_panel = nullptr;
    KitButton *guest_login = nullptr;
    QWidget *hint_row = nullptr;
    KitSpinner *hint_spinner = nullptr;
    QLabel *hint = nullptr;
    QStackedWidget *area = nullptr;
    MessageListView *list = nullptr;
    QScrollArea *notice = nullptr;
    QWidget *skeleton = nullptr;
    QWidget *blank = nullptr;
    QLabel *typing = nullptr;
    QWidget *input_row = nullptr;
    KitButton *templates = nullptr;
    KitButton *attach = nullptr;
    KitLineEdit *field = nullptr;
    KitButton *send = nullptr;
};
ConversationLayer conversation_layer(QWidget *window, const Conversation &conversation);

// A fresh notice in the message area's notice page: a glyph, a title, a text in a colour, and
// room below them for buttons (returned).
QWidget *show_notice(QScrollArea *page, const QString &glyph, const QString &title, const QString &text,
                     const QColor &color);

} // namespace ChatWindowView
