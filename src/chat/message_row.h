#pragma once

#include "chat/conversation_rules.h"
#include "ui/style_box.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QTextDocument;

// What every row of the conversation is drawn with: the fonts, colours and sizes of the palette
// and UI scale in force. Read once per paint or measuring pass, never per row.
struct MessageRowLook {
    QFont author, body, deleted, meta, quote_author, quote_body;
    QColor accent, text, muted, danger, info, quote_fill_own, quote_fill_other;
    StyleRef own_bubble, other_bubble;
    int side = 0; // room left and right of the list
    int gap = 0; // between two rows
    int text_min = 0; // the text's least width
    int quote_min = 0;
    int estimate = 0; // the height of a row of two lines, for rows not yet measured
    double factor = 1.0; // the UI scale, for the bubble's style

    // A photo message's thumbnail: its picture cover-cropped to the size asked, null while it
    // is not there; `failed` when its download failed (a tap tries again).
    struct Photo {
        QImage image;
        bool failed = false;
    };
    std::function<Photo(const QString &image_url, QSize size)> photo;
    QColor photo_fill;

    static MessageRowLook current();
    // The width a row is laid out at, for a list this wide.
    int text_max(int list_width, const StyleBox &bubble) const;
};

// One message of the conversation as a painted row: its parts and their places, measured once
// for a list width. The rich text itself is laid out in a document the list keeps for the rows
// it shows.
class MessageRow {
public:
    MessageRow(const QJsonObject &message, const QString &my_id, const QJsonObject &quote);

    const QJsonObject &message() const { return message_; }
    const QString &id() const { return id_; }
    bool own() const { return own_; }
    bool deleted() const { return deleted_; }
    bool failed() const { return failed_; }
    bool has_text() const { return !html_.isEmpty(); }
    const QString &html() const { return html_; }
    const QJsonObject &quote() const { return quote_; }
    // The time the bubble shows.
    const QString &time_text() const { return time_; }

    // The conversation's revision of the message the row was built from.
    quint64 revision() const { return revision_; }
    void set_revision(quint64 revision) { revision_ = revision; }

    bool measured_at(int width) const { return width_ == width; }
    int height() const { return height_; }
    // An estimate for a row not yet measured at this width: its last height, else one line.
    int estimate(const MessageRowLook &look) const;
    // Lays the row out for a list `width` wide; `doc` holds the row's text when it has any.
    void measure(int width, const MessageRowLook &look, QTextDocument *doc);
    // Paints the row with its top at `top`; `mark` is the delivery state of an own message.
    void paint(QPainter &painter, int top, const MessageRowLook &look, ConversationRules::Delivery mark,
               QTextDocument *doc) const;
    // The link address under a point of the row (row coordinates), "" for none.
    QString link_at(const QPoint &point, QTextDocument *doc) const;
    QRect bubble_rect() const { return bubble_; }
    QRect text_rect() const { return text_; }
    int text_width() const { return text_.width(); }
    // The photo's address ("" without one) and its thumbnail in row coordinates.
    const QString &image_url() const { return image_url_; }
    QRect photo_rect() const { return photo_; }

    // A fresh document of this row's text in the body font, laid out at the width measured.
    std::unique_ptr<QTextDocument> make_document(const MessageRowLook &look) const;

private:
    QJsonObject message_;
    QString id_;
    bool own_ = false;
    bool deleted_ = false;
    bool failed_ = false;
    QString author_;
    QString html_;
    QString time_;
    QJsonObject quote_;
    QString quote_author_;
    QString quote_body_;

    quint64 revision_ = 0;
    int width_ = -1;
    int height_ = 0;
    QRect bubble_, author_rect_, quote_rect_, text_, meta_, failed_rect_;
    QString image_url_;
    QRect photo_;
    void _paint_photo(QPainter &painter, const MessageRowLook &look) const;
};
