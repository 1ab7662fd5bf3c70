/*
 * Shows the message being replied to, cut to fit the bar. show_quote() keeps the whole text in
 * full_body_ and _fit_body() derives from it what the label displays, again on every resize. The
 * bar starts hidden and only emits cancel_requested() on "✕"; hiding it is left to a call with an
 * empty quote.
 */
#include "chat/chat_reply_bar.h"

#include "chat/conversation_rules.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

ChatReplyBar::ChatReplyBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChatReplyBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(UIKit::px(12), UIKit::px(6), UIKit::px(4), UIKit::px(6));
    row->setSpacing(UIKit::px(8));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(UIKit::px(2));
    author_ = new QLabel;
    author_->setTextFormat(Qt::PlainText);
    author_->setFont(UIKit::bold_font(12));
    UIKit::set_text_color(author_, UIKit::ACCENT);
    texts->addWidget(author_);
    body_ = new QLabel;
    body_->setTextFormat(Qt::PlainText);
    body_->setFont(UIKit::font(13));
    // Keeps a long quote from widening the bar: the layout alone sets this label's width, which
    // _fit_body() then measures.
    body_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    UIKit::set_text_color(body_, UIKit::MUTED);
    texts->addWidget(body_);
    row->addLayout(texts, 1);
    cancel_ = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Отменить ответ"));
    cancel_->setObjectName(QStringLiteral("ChatReplyCancel"));
    cancel_->setFixedSize(UIKit::px(36), UIKit::px(36));
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    connect(cancel_, &QPushButton::clicked, this, &ChatReplyBar::cancel_requested);
    hide();
}

void ChatReplyBar::show_quote(const QJsonObject &quote, const QString &my_id)
{
    if (quote.isEmpty()) {
        hide();
        return;
    }
    author_->setText(QStringLiteral("Ответ: %1").arg(ConversationRules::quote_author(quote, my_id)));
    // Kept apart from the label, whose text may already be shortened and could not be fitted again
    // to a wider bar.
    full_body_ = ConversationRules::quote_body(quote);
    _fit_body();
    show();
}

QString ChatReplyBar::author_text() const
{
    return author_->text();
}

QString ChatReplyBar::body_text() const
{
    return body_->text();
}

// Two lines at most, the second cut with an ellipsis when more follows.
void ChatReplyBar::_fit_body()
{
    // Never below 1, so the lines have a positive width even before the label is laid out.
    const int width = std::max(1, body_->width());
    const QFont font = body_->font();
    QTextLayout layout(full_body_, font);
    layout.beginLayout();
    QStringList lines;
    int end = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << full_body_.mid(line.textStart(), line.textLength()).trimmed();
        // Marks how far the laid-out lines reach into the text, which shows below whether anything
        // is left over.
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // The rest is joined to the second line so that it overflows and gets the ellipsis. If a text
    // of 60 characters breaks at 25 and 50, `end` is 50 and the last ten are added before cutting.
    // The space replaces the one trimmed at the break.
    if (lines.size() == 2 && end < full_body_.size())
        lines[1] = QFontMetrics(font).elidedText(lines[1] + QLatin1Char(' ') + full_body_.mid(end).trimmed(),
                                                 Qt::ElideRight, width);
    body_->setText(lines.join(QLatin1Char('\n')));
}

void ChatReplyBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width moves the line breaks, so a wider bar regains words that a narrow one had cut.
    _fit_body();
}

void ChatReplyBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(UIKit::SURFACE_ALT);
    painter.drawRoundedRect(rect(), UIKit::px(8), UIKit::px(8));
    painter.setBrush(UIKit::ACCENT);
    // Drawn after the background so as to lie on it. With px(4) as 4 and px(8) as 8, a bar 48 high
    // gets a stripe from y = 4 that is 40 high, leaving 4 free at each end, clear of the rounded
    // corners' tips.
    painter.drawRect(QRect(0, UIKit::px(4), UIKit::px(3), height() - UIKit::px(8)));
}
