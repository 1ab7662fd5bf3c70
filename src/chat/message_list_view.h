#pragma once

#include "chat/message_row.h"

#include <QAbstractScrollArea>
#include <QSet>
#include <QCache>
#include <QHash>
#include <QJsonObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class Conversation;
class KitButton;
class QTextDocument;

// The conversation's messages as one painted list: a row per message with its height cached
// for the list's width, the rich text of a row laid out once per width, only the rows in view
// painted. A new page reuses every row whose message did not change; its own rows, like those
// of a new width, are measured as they come into view; an appended message measures one row.
class MessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Selection mode: the selected messages' bubbles carry the accent border and a tick; empty
    // with `on` false paints none.
    void set_selection(bool on, const QSet<QString> &selected);

    explicit MessageListView(const Conversation &conversation, QWidget *parent = nullptr);
    ~MessageListView() override;

    // The rows anew from the conversation (and "Загрузить раньше" first when it has older ones).
    void render();
    // One message at the bottom, until the next render puts it in its sorted place.
    void append(const QJsonObject &message);
    // One row built again in place from the held message; a full render when it is not shown.
    void refresh_row(const QString &id);
    // Repaints the delivery mark of one row, nothing else.
    void update_mark(const QString &id);
    void clear();

    // Once the pending layout has run: to the end of the list.
    void scroll_to_bottom();
    // Before older messages come in on top: where the list stands; after: the message that was
    // on top is put back where it was.
    void note_anchor();
    void restore_anchor();

    int row_count() const { return int(rows_.size()); }
    QString row_id(int index) const;
    // A row's bubble in the viewport's coordinates; null when the id is not shown.
    QRect bubble_in_view(const QString &id);
    // The rect of a row's text in the viewport's coordinates; null when it has none.
    QRect text_in_view(const QString &id);
    int content_height() const;
    KitButton *older_button() const { return older_; }
    // The address of the link under a point of the viewport; "" for none.
    QString link_at(const QPoint &point);
    // Rows measured since the list was made: a new page measures only its new rows.
    int measured_rows() const { return measures_; }

    // Photos: where the thumbnails' pictures come from, the address under a point ("" for
    // none), and a repaint once a picture arrived (rows keep their size).
    void set_photo_source(std::function<MessageRowLook::Photo(const QString &, QSize)> source);
    QString photo_at(const QPoint &point);
    QRect photo_in_view(const QString &id);
    void refresh_photos();

signals:
    void load_older_requested();
    void link_activated(const QString &address);
    // A right click or the menu key on a message's bubble: its menu is to open.
    void message_menu_requested(const QString &id);
    // A press on a thumbnail; it goes no further.
    void photo_pressed(const QString &image_url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::unique_ptr<MessageRow> _make_row(const QJsonObject &message) const;
    static bool _has_quote(const QJsonObject &message);
    void _measure(int index);
    QTextDocument *_document(int index);
    void _forget_document(const MessageRow *row);
    void _relayout();
    // The scroll bar's range for the rows' height, the header's place, and a repaint.
    void _update_range();
    void _settle();
    void _place_header();
    int _header_height() const;
    int _row_at(int y) const;
    int _index_of(const QString &id) const;

    const Conversation &conversation_;
    MessageRowLook look_;
    std::vector<std::unique_ptr<MessageRow>> rows_;
    // tops_[i] is the top of row i below the header; tops_.back() the height of all rows.
    std::vector<int> tops_;
    // Rows by id; made again whenever it no longer counts every row.
    mutable QHash<QString, int> index_;
    QCache<const MessageRow *, QTextDocument> documents_;
    KitButton *older_;
    QString my_id_;
    // The conversation's revision at the last render: a message past it has no row to keep.
    quint64 rendered_revision_ = 0;
    int width_ = -1;
    int measures_ = 0;
    QString anchor_id_;
    int anchor_offset_ = 0;
    QPoint press_;
    bool pressed_ = false;
    std::function<MessageRowLook::Photo(const QString &, QSize)> photo_source_;
    void _paint_selection(QPainter &painter, const MessageRow &row, int top) const;
    bool selecting_ = false;
    QSet<QString> selected_;
};
