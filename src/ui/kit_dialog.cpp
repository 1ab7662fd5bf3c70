#include "ui/kit_dialog.h"

#include "ui/kit_widgets.h"
#include "ui/layer_host.h"
#include "ui/stacking_row.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

KitDialog::KitDialog(QWidget *host, const QString &title, const QString &text) : QWidget(host), host_(host)
{
    setObjectName(QStringLiteral("KitDialog"));
    // The keys of an open dialog are its own, not those of the screen below.
    setFocusPolicy(Qt::StrongFocus);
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
    buttons_ = new QWidget;
    buttons_row_ = new StackingRow(buttons_, UIKit::px(8));
    panel_->column()->addWidget(buttons_);

    // Takes the focus when it opens, so that the back keys reach it before its host.
    setFocusPolicy(Qt::StrongFocus);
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
    buttons_row_->addWidget(b);
    return b;
}

void KitDialog::stack_buttons()
{
    buttons_row_->set_stacked(true);
}

void KitDialog::open()
{
    if (host_)
        setGeometry(host_->rect());
    raise();
    // On the window: above the screen, yet below the toasts and the maintenance layers.
    if (LayerHost *layers = LayerHost::of(this); layers && layers->window() == parentWidget())
        layers->stack(this, LayerHost::DIALOGS);
    // The window's own focus, which stays while another application has the keyboard.
    QWidget *focused = window()->focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        return_focus_ = focused;
    show();
    setFocus(Qt::PopupFocusReason);
}

KitDialog *KitDialog::enclosing_dialog(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *dialog = qobject_cast<KitDialog *>(widget))
            return dialog;
    }
    return nullptr;
}

void KitDialog::close_dialog()
{
    if (closing_)
        return;
    closing_ = true;
    QWidget *focused = window()->focusWidget();
    const bool had_focus = focused && (focused == this || isAncestorOf(focused));
    hide();
    if (had_focus) {
        QWidget *back = return_focus_;
        if (!back || !back->isVisible() || !back->isEnabled())
            back = host_ ? host_.data() : parentWidget();
        if (back && back->isVisible())
            back->setFocus(Qt::OtherFocusReason);
    } else if (KitDialog *next = enclosing_dialog(focused); next && next != this) {
        // A dialog opened by a choice in this one gives the keys back to where this one would.
        if (!next->return_focus_ || next->return_focus_ == this || isAncestorOf(next->return_focus_))
            next->return_focus_ = return_focus_;
    }
    emit closed();
    deleteLater();
}

bool KitDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        setGeometry(host_->rect());
    return false;
}

double KitDialog::dim_opacity() const
{
    return dim_opacity_ < 0 ? UIKit::DIM_ALPHA : dim_opacity_;
}

void KitDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), KitColor::at_opacity(Qt::black, dim_opacity()));
}

void KitDialog::keyPressEvent(QKeyEvent *event)
{
    // Dismissed with no choice, as the cancel button would leave things; nothing behind sees it.
    if (UIKit::is_back_key(event)) {
        event->accept();
        close_dialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool KitDialog::focusNextPrevChild(bool next)
{
    return UIKit::focus_next_within(this, next) || QWidget::focusNextPrevChild(next);
}

void KitDialog::mousePressEvent(QMouseEvent *event)
{
    // The dim takes every touch so nothing below reacts while the dialog is up.
    event->accept();
    pressed_outside_ = event->button() == Qt::LeftButton && !panel_->geometry().contains(event->position().toPoint());
}

void KitDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool outside = pressed_outside_ && !panel_->geometry().contains(event->position().toPoint());
    pressed_outside_ = false;
    if (dismissible_ && outside && event->button() == Qt::LeftButton)
        close_dialog();
}
