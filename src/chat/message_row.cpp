/*
 * Turns one message into a painted row. The constructor reads the message once into flags and
 * strings, measure() computes the rectangles of the parts for one list width, and paint() and
 * link_at() take their places from those rectangles. So measure() has to run first, and again
 * after a change of width or look. The QTextDocument with the row's text is passed in by the
 * caller and must be laid out at the width of text_, as make_document() does once the row is
 * measured. Rectangles are in row coordinates: the row's top is y = 0 and x counts from the list's
 * left edge.
 */
#include "chat/message_row.h"

#include "chat/chat_format.h"
#include "services/chat_api.h"
#include "ui/ui_kit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace {

QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

// The time and the mark share one line; the mark is as wide as its widest form.
QString meta_sample(const QString &time, bool with_mark)
{
    return with_mark ? time + QStringLiteral("  ✓✓") : time;
}

// These sizes are unscaled and go through UIKit::px() at each use, so they follow the UI scale.
constexpr int QUOTE_BAR = 3;
// The least size of a photo's thumbnail.
constexpr int PHOTO_THUMB_W = 220;
constexpr int PHOTO_THUMB_H = 160;
constexpr int QUOTE_INNER = 6;

// A quote's body in two lines at most, the second cut with an ellipsis when more follows.
QStringList two_lines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int end = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A quote box narrower than its own padding gives a width of zero or less; one pixel keeps
        // the line breaking valid.
        line.setLineWidth(std::max(1, width));
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // The second line is joined again with all the text after it and only then cut, so the
    // ellipsis falls at the right edge and not at the last word break.
    if (lines.size() == 2 && end < text.size())
        lines[1] =
            QFontMetrics(font).elidedText(lines[1] + QLatin1Char(' ') + text.mid(end).trimmed(), Qt::ElideRight, width);
    // The result holds at least one line, so a quote with an empty body still gets the height of
    // one line in measure().
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// The width left for a quote's text beside the bar and the padding of both sides. At scale 1 a
// content of 200 gives 200 - 12 - 3 = 185, the same width as the inside rectangle in paint(). Both
// methods break the quote at this width, so the lines painted match the height measured.
int quote_inner_width(int content)
{
    return content - 2 * UIKit::px(QUOTE_INNER) - UIKit::px(QUOTE_BAR);
}

} // namespace

// Fonts, colours and sizes are copied at the time of the call, so a change of theme or scale needs
// a new look. The photo callback is left empty here; until one is set, thumbnails paint as empty
// places.
MessageRowLook MessageRowLook::current()
{
    MessageRowLook look;
    look.author = UIKit::bold_font(12);
    look.body = UIKit::font(15);
    look.deleted = italic(UIKit::font(15));
    look.meta = UIKit::font(11);
    look.quote_author = UIKit::bold_font(12);
    look.quote_body = UIKit::font(13);
    look.accent = UIKit::ACCENT;
    look.text = UIKit::TEXT;
    look.muted = UIKit::MUTED;
    look.danger = UIKit::DANGER;
    look.info = UIKit::ACCENT_INFO;
    look.quote_fill_own = KitColor::at_opacity(QColor(0, 0, 0), 0.18);
    look.quote_fill_other = UIKit::SURFACE;
    look.own_bubble = UIKit::bubble_style(true);
    look.other_bubble = UIKit::bubble_style(false);
    look.side = UIKit::px(12);
    look.gap = UIKit::px(8);
    look.text_min = UIKit::px(200);
    look.quote_min = UIKit::px(140);
    look.factor = UIKit::scale_factor();
    look.photo_fill = KitColor::at_opacity(UIKit::MUTED, 0.18);
    look.estimate =
        QFontMetrics(look.body).lineSpacing() * 2 + QFontMetrics(look.meta).height() + look.gap + UIKit::px(24);
    return look;
}

// The bubble takes 82% of the list or the list less both sides, whichever is smaller, and its
// padding comes off that. With side 12 and padding 12 left and right, a list of 400 gives min(328,
// 376) - 24 = 304. Below a width of about 133 the sides become the tighter limit.
int MessageRowLook::text_max(int list_width, const StyleBox &bubble) const
{
    const QMargins pad = StylePaint::scaled(bubble.content_margin, factor);
    const int bubble_max = std::min(int(list_width * 0.82), list_width - 2 * side);
    return std::max(1, bubble_max - pad.left() - pad.right());
}

// A deleted message keeps only its author, time and flags: text, photo and quote stay empty, so
// the later steps skip them. The author is kept only for other people's messages, as own bubbles
// show no name.
MessageRow::MessageRow(const QJsonObject &message, const QString &my_id, const QJsonObject &quote)
    : message_(message), id_(text_of(message.value(QStringLiteral("id"))))
{
    own_ = ConversationRules::is_own(message, my_id);
    deleted_ = ConversationRules::is_deleted(message);
    failed_ = ConversationRules::is_failed(message);
    if (!own_)
        author_ = text_of(message.value(QStringLiteral("senderName")));
    const QString text = text_of(message.value(QStringLiteral("text")));
    // Text of spaces only leaves html_ empty, so has_text() is false and the row gets no text
    // height.
    if (!deleted_ && !text.trimmed().isEmpty())
        html_ = ChatFormat::rich_text(text);
    time_ = ChatFormat::time_text(text_of(message.value(QStringLiteral("createdAt"))));
    if (!deleted_)
        image_url_ = trimmed_text_of(message.value(QStringLiteral("imageUrl")));
    if (!deleted_ && !quote.isEmpty()) {
        quote_ = quote;
        quote_author_ = ConversationRules::quote_author(quote, my_id);
        quote_body_ = ConversationRules::quote_body(quote);
    }
}

int MessageRow::estimate(const MessageRowLook &look) const
{
    return height_ > 0 ? height_ : look.estimate;
}

std::unique_ptr<QTextDocument> MessageRow::make_document(const MessageRowLook &look) const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    // Font and style sheet come before setHtml(): a default style sheet has no effect on content
    // already in the document. The link colour is thus fixed in the document, and a new palette
    // needs a new document.
    doc->setDefaultFont(look.body);
    // Links in the info colour of the palette in force; the rest in the text colour.
    doc->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(look.info.name()));
    doc->setHtml(html_);
    // Before the first measure() the width is 0 and the document stays unwrapped; measure() sets
    // the width itself.
    if (text_.width() > 0)
        doc->setTextWidth(text_.width());
    return doc;
}

// Works in three passes: the content width as the widest need of any part, then the parts stacked
// from top to bottom at that width, then a shift to the bubble's side of the list.
void MessageRow::measure(int width, const MessageRowLook &look, QTextDocument *doc)
{
    const StyleBox &style = own_ ? *look.own_bubble : *look.other_bubble;
    const QMargins pad = StylePaint::scaled(style.content_margin, look.factor);
    const int max_text = look.text_max(width, style);
    const int spacing = UIKit::px(4);

    int content = 0;
    int text_h = 0;
    if (deleted_) {
        const QFontMetrics fm(look.deleted);
        const QRect r =
            fm.boundingRect(QRect(0, 0, max_text, 10000), Qt::TextWordWrap, ConversationRules::DELETED_TEXT);
        content = std::max(std::min(look.text_min, max_text), r.width());
        text_h = r.height();
    } else if (doc) {
        // The text is laid out at the widest allowed width to learn what it needs, then again at
        // the width chosen, because the height depends on the final wrapping. With max_text 304
        // and text_min 200, an ideal width of 90 gives 200, 250 gives 250 and 400 gives 304.
        doc->setTextWidth(max_text);
        const int ideal = int(std::ceil(doc->idealWidth()));
        content = std::min(max_text, std::max(std::min(look.text_min, max_text), ideal));
        doc->setTextWidth(content);
        text_h = int(std::ceil(doc->size().height()));
    }
    const QFontMetrics author_fm(look.author);
    const QFontMetrics meta_fm(look.meta);
    if (!author_.isEmpty())
        content = std::max(content, std::min(max_text, author_fm.horizontalAdvance(author_)));
    // paint() tests the same condition; if the two differed, the mark would be drawn without room
    // reserved for it.
    const bool with_mark = own_ && !deleted_ && !id_.isEmpty() && !failed_;
    content = std::max(content, meta_fm.horizontalAdvance(meta_sample(time_, with_mark)));
    if (failed_)
        content = std::max(content, meta_fm.horizontalAdvance(ConversationRules::NOT_SENT_TEXT));
    if (!quote_.isEmpty())
        content = std::max(content, std::min(max_text, look.quote_min));
    const int photo_w = std::min(max_text, UIKit::px(PHOTO_THUMB_W));
    if (!image_url_.isEmpty())
        content = std::max(content, photo_w);
    // The time and the failure notice were added without a limit, so the cap is applied once more.
    // Everything below relies on content being final, above all the quote, whose line count
    // depends on it.
    content = std::min(content, max_text);

    int y = pad.top();
    author_rect_ = {};
    if (!author_.isEmpty()) {
        author_rect_ = QRect(pad.left(), y, content, author_fm.height());
        y += author_rect_.height() + spacing;
    }
    quote_rect_ = {};
    if (!quote_.isEmpty()) {
        const int lines = int(two_lines(quote_body_, look.quote_body, quote_inner_width(content)).size());
        const int h = 2 * UIKit::px(QUOTE_INNER) + QFontMetrics(look.quote_author).height() +
            lines * QFontMetrics(look.quote_body).lineSpacing();
        quote_rect_ = QRect(pad.left(), y, content, h);
        y += h + spacing;
    }
    photo_ = {};
    if (!image_url_.isEmpty()) {
        // The height shrinks with the width to keep the proportions: at scale 1 a width of 110
        // gives 160 * 110 / 220 = 80.
        photo_ = QRect(pad.left(), y, photo_w, UIKit::px(PHOTO_THUMB_H) * photo_w / UIKit::px(PHOTO_THUMB_W));
        y += photo_.height() + spacing;
    }
    // text_ is set even without text, with height 0, so no point lies inside it; the spacing below
    // is added only for real text.
    text_ = QRect(pad.left(), y, content, text_h);
    if (text_h > 0)
        y += text_h + spacing;
    meta_ = QRect(pad.left(), y, content, meta_fm.height());
    y += meta_.height();
    failed_rect_ = {};
    if (failed_) {
        failed_rect_ = QRect(pad.left(), y, content, meta_fm.height());
        y += failed_rect_.height();
    }
    const int bubble_w = content + pad.left() + pad.right();
    const int bubble_h = y + pad.bottom();
    // Own bubbles stand at the right: in a list of 400 with side 12, a bubble of 224 starts at 400
    // - 12 - 224 = 164.
    const int left = own_ ? width - look.side - bubble_w : look.side;
    bubble_ = QRect(left, 0, bubble_w, bubble_h);
    const QPoint shift(left, 0);
    // An absent part is a null rectangle and stays null when moved, which paint() relies on to
    // skip it.
    author_rect_.translate(shift);
    quote_rect_.translate(shift);
    text_.translate(shift);
    meta_.translate(shift);
    failed_rect_.translate(shift);
    photo_.translate(shift);
    // The gap belongs to the row's height but not to the bubble, so rows can be stacked by height
    // alone.
    height_ = bubble_h + look.gap;
    width_ = width;
}

void MessageRow::paint(QPainter &painter, int top, const MessageRowLook &look, ConversationRules::Delivery mark,
                       QTextDocument *doc) const
{
    painter.save();
    painter.translate(0, top);
    StylePaint::paint(painter, bubble_, own_ ? *look.own_bubble : *look.other_bubble, look.factor);
    if (!author_rect_.isNull()) {
        painter.setFont(look.author);
        painter.setPen(look.accent);
        painter.drawText(author_rect_, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(look.author).elidedText(author_, Qt::ElideRight, author_rect_.width()));
    }
    if (!quote_rect_.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(own_ ? look.quote_fill_own : look.quote_fill_other);
        painter.drawRoundedRect(quote_rect_, UIKit::px(6), UIKit::px(6));
        painter.setBrush(look.accent);
        painter.drawRect(QRect(quote_rect_.left(), quote_rect_.top(), UIKit::px(QUOTE_BAR), quote_rect_.height()));
        const int inner = UIKit::px(QUOTE_INNER);
        const QRect inside = quote_rect_.adjusted(inner + UIKit::px(QUOTE_BAR), inner, -inner, -inner);
        const QFontMetrics qa(look.quote_author);
        painter.setFont(look.quote_author);
        painter.setPen(look.accent);
        painter.drawText(QRect(inside.left(), inside.top(), inside.width(), qa.height()), Qt::AlignLeft,
                         qa.elidedText(quote_author_, Qt::ElideRight, inside.width()));
        painter.setFont(look.quote_body);
        painter.setPen(look.muted);
        const int spacing = QFontMetrics(look.quote_body).lineSpacing();
        int y = inside.top() + qa.height();
        // The width comes from the measured rectangle, so the breaks are those that measure()
        // counted.
        for (const QString &line : two_lines(quote_body_, look.quote_body, quote_inner_width(quote_rect_.width()))) {
            painter.drawText(QRect(inside.left(), y, inside.width(), spacing), Qt::AlignLeft, line);
            y += spacing;
        }
    }
    if (!photo_.isNull())
        _paint_photo(painter, look);
    if (deleted_) {
        painter.setFont(look.deleted);
        painter.setPen(look.muted);
        painter.drawText(text_, Qt::TextWordWrap | Qt::AlignLeft, ConversationRules::DELETED_TEXT);
    } else if (doc) {
        // The document draws from its own origin, hence the move to the text's corner. The palette
        // colours text without a colour of its own; links keep the one from the style sheet.
        painter.save();
        painter.translate(text_.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, look.text);
        context.clip = QRectF(0, 0, text_.width(), text_.height());
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.setFont(look.meta);
    const QFontMetrics meta_fm(look.meta);
    const bool with_mark = own_ && !deleted_ && !id_.isEmpty() && !failed_;
    // QRect::right() is the last pixel inside, hence the + 1 below. With meta_ at left 24 and
    // width 100, right is 123; a mark 14 wide starts at 110. With a space of 6 the time then ends
    // at 103 and has 80 pixels.
    int right = meta_.right();
    if (with_mark) {
        const QString mark_text = ConversationRules::mark_text(mark);
        const int w = meta_fm.horizontalAdvance(mark_text);
        painter.setPen(mark == ConversationRules::Delivery::Read ? look.info : look.muted);
        painter.drawText(QRect(right - w + 1, meta_.top(), w, meta_.height()), Qt::AlignRight | Qt::AlignVCenter,
                         mark_text);
        right -= w + meta_fm.horizontalAdvance(QStringLiteral("  "));
    }
    painter.setPen(look.muted);
    painter.drawText(QRect(meta_.left(), meta_.top(), right - meta_.left() + 1, meta_.height()),
                     Qt::AlignRight | Qt::AlignVCenter, time_);
    if (failed_) {
        painter.setPen(look.danger);
        painter.drawText(failed_rect_, Qt::AlignRight | Qt::AlignVCenter, ConversationRules::NOT_SENT_TEXT);
    }
    painter.restore();
}

QString MessageRow::link_at(const QPoint &point, QTextDocument *doc) const
{
    if (!doc || deleted_ || !text_.contains(point))
        return {};
    // The answer is right only when doc is wrapped at the same width as the text on screen.
    return doc->documentLayout()->anchorAt(QPointF(point - text_.topLeft()));
}

// The thumbnail: the picture covering its place with rounded corners; an empty place while it
// downloads, with a turning arrow when the download failed.
void MessageRow::_paint_photo(QPainter &painter, const MessageRowLook &look) const
{
    // The callback runs on each paint of a photo row, with the thumbnail's size as measured,
    // because the picture is drawn below without scaling to the place.
    const MessageRowLook::Photo photo = look.photo ? look.photo(image_url_, photo_.size()) : MessageRowLook::Photo{};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(photo_), UIKit::px(8), UIKit::px(8));
    painter.setClipPath(clip);
    if (photo.image.isNull()) {
        painter.fillRect(photo_, look.photo_fill);
        if (photo.failed) {
            painter.setFont(UIKit::font(22));
            painter.setPen(look.muted);
            painter.drawText(photo_, Qt::AlignCenter, QStringLiteral("↻"));
        }
    } else {
        painter.drawImage(photo_.topLeft(), photo.image);
    }
    painter.restore();
}
