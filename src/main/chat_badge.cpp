/*
 * Builds a styled panel around one centred label and places it by hand against its parent's right
 * edge. The place is worked out again whenever the text is set and, through an event filter on the
 * parent, whenever the parent is resized.
 */
#include "main/chat_badge.h"

#include "ui/ui_kit.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

ChatBadge::ChatBadge(QWidget *layer) : KitPanel({}, layer)
{
    setObjectName(QStringLiteral("ChatBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto style = std::make_shared<StyleBox>();
    style->fill = UIKit::ACCENT;
    style->border_color = UIKit::BG;
    style->border_width = 1;
    style->set_radius(11);
    style->content_margin = QMargins(6, 1, 6, 1);
    style->anti_aliased = true;
    set_style(style);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("BadgeText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFont(UIKit::font(TEXT_SIZE));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, UIKit::BG);
    label_->setPalette(palette);
    column()->addWidget(label_);

    // The layer must not be null: it is used here without a check.
    layer->installEventFilter(this);
    hide();
}

void ChatBadge::set_text(const QString &text)
{
    label_->setText(text);
    setVisible(!text.isEmpty());
    place();
    if (isVisible())
        raise();
}

QString ChatBadge::text() const
{
    return label_->text();
}

bool ChatBadge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return KitPanel::eventFilter(watched, event);
}

void ChatBadge::place()
{
    const QWidget *layer = parentWidget();
    if (!layer)
        return;
    const int right = layer->width() - UIKit::px(RIGHT_INSET);
    const int height = UIKit::px(BOTTOM_INSET - TOP_INSET);
    // The right edge stays fixed and extra width moves the left one. If px() leaves units
    // unchanged, a layer 96 wide gives right 94 and a least width of 30, so the left edge is 64; a
    // hint of 40 moves it to 54.
    const int width = qMax(UIKit::px(LEFT_INSET - RIGHT_INSET), sizeHint().width());
    setGeometry(right - width, UIKit::px(TOP_INSET), width, qMax(height, sizeHint().height()));
}
