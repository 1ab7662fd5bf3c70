#include "ui/kit_dialog.h"

#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

KitDialog::KitDialog(QWidget *host, const QString &title, const QString &text) : QWidget(host), host_(host)
{
    setObjectName(QStringLiteral("KitDialog"));
    UIKit::apply_theme(this);
    auto *outer = new QVBoxLayout(this);
    const int margin = UIKit::px(UIKit::PADDING);
    outer->setContentsMargins(margin, margin, margin, margin);

    panel_ = new KitPanel(UIKit::theme()->popup);
    panel_->setObjectName(QStringLiteral("DialogPanel"));
    // Preferred, not Maximum: a wrapped text needs its height for the width it gets, which
    // the size hint does not know (at a large UI scale the text was cut off).
    panel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panel_->column()->setSpacing(UIKit::px(12));
    outer->addStretch(1);
    outer->addWidget(panel_);
    outer->addStretch(1);

    title_ = UIKit::title(title);
    title_->setWordWrap(true);
    title_->setVisible(!title.isEmpty());
    panel_->column()->addWidget(title_);
    text_ = UIKit::label(text);
    text_->setWordWrap(true);
    text_->setVisible(!text.isEmpty());
    panel_->column()->addWidget(text_);
    body_ = UIKit::vbox(8);
    panel_->column()->addWidget(body_);
    buttons_ = UIKit::hbox(8);
    panel_->column()->addWidget(buttons_);

    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    hide();
}

KitButton *KitDialog::add_button(const QString &text, bool primary, const QString &name, bool keep_open)
{
    KitButton *b = UIKit::button(text, primary);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setObjectName(name.isEmpty() ? QStringLiteral("DialogButton%1").arg(count_) : name);
    const int index = count_++;
    connect(b, &QAbstractButton::clicked, this, [this, index, keep_open] {
        // The choice may free the dialog (its host leaves with a sign-out, say).
        const QPointer<KitDialog> self(this);
        emit chosen(index);
        if (self && !keep_open)
            close_dialog();
    });
    UIKit::box_layout(buttons_)->addWidget(b);
    return b;
}

void KitDialog::stack_buttons()
{
    UIKit::box_layout(buttons_)->setDirection(QBoxLayout::TopToBottom);
}

void KitDialog::open()
{
    if (host_)
        setGeometry(host_->rect());
    raise();
    show();
}

void KitDialog::close_dialog()
{
    if (closing_)
        return;
    closing_ = true;
    hide();
    emit closed();
    deleteLater();
}

bool KitDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        setGeometry(host_->rect());
    return false;
}

void KitDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), KitColor::at_opacity(Qt::black, UIKit::DIM_ALPHA));
}

void KitDialog::mousePressEvent(QMouseEvent *event)
{
    // The dim takes every touch so nothing below reacts while the dialog is up.
    event->accept();
}
