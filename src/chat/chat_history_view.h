#pragma once

#include "chat/chat_list_rows.h"

#include <QString>

class ChatHistoryModel;
class KitButton;
class KitSpinner;
class QLabel;
class QScrollArea;

// The history viewer's rows, painted: the sender and the local time, the quote, the body and
// the actions mark "⋮". A tap on a row opens that message's actions.
class HistoryRowsView final : public PaintedRows {
    Q_OBJECT
public:
    HistoryRowsView(const ChatHistoryModel &model, TapPress *press, QWidget *parent = nullptr);
    void set_my_id(const QString &id) { my_id_ = id; }

protected:
    int count() const override;
    int measure(int index, int width) const override;
    bool width_matters() const override { return true; }
    void paint_row(QPainter &painter, int index, const QRect &card) const override;
    QString key_of(int index) const override;

private:
    const ChatHistoryModel &model_;
    QString my_id_;
};

// The widgets of the history layer and of the selection bar, from the kit; the window's
// delete layer wires them.
namespace ChatHistoryView {

struct HistoryLayer {
    QWidget *layer = nullptr;
    KitButton *back = nullptr;
    KitSpinner *spinner = nullptr;
    QLabel *status = nullptr;
    KitButton *older = nullptr;
    KitButton *all = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *skeleton = nullptr;
    QWidget *empty = nullptr;
    HistoryRowsView *rows = nullptr;
};
HistoryLayer history_layer(QWidget *window, const ChatHistoryModel &model, TapPress *press);

struct SelectionBar {
    QWidget *bar = nullptr;
    QLabel *count = nullptr;
    KitButton *cancel = nullptr;
    KitButton *delete_selected = nullptr;
};
SelectionBar selection_bar();

} // namespace ChatHistoryView
