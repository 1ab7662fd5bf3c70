/*
 * Covers the parent with a translucent dark layer, centres a card with a question and two buttons
 * on it, and reports the answer by signal. The dialog neither hides nor deletes itself on an
 * answer; that is left to its user. Colours are read from the current look once, during
 * construction, so a dialog already open keeps them.
 */
#include "main/logout_dialog.h"

#include "main/shell_look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

const QString LogoutDialog::TITLE = QStringLiteral("Выход");
const QString LogoutDialog::TEXT_SIGNED_IN = QStringLiteral("Выйти из аккаунта?");
const QString LogoutDialog::TEXT_GUEST = QStringLiteral("Выйти на экран входа?");
const QString LogoutDialog::CONFIRM = QStringLiteral("Выйти");
const QString LogoutDialog::CANCEL = QStringLiteral("Отмена");

namespace {

QLabel *plain_label(const QString &text, int size, bool bold, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Markup in the text is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

LogoutDialog::LogoutDialog(bool signed_in, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LogoutDialog"));
    // Everything below the dialog waits for the answer.
    setAttribute(Qt::WA_NoMousePropagation);
    const ShellLook &look = ShellLook::current();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("LogoutCard"));
    // A plain child widget does not fill its background by default; without this the dimmed layer
    // would show through the card.
    card->setAutoFillBackground(true);
    QPalette card_palette = card->palette();
    card_palette.setColor(QPalette::Window, look.surface);
    card->setPalette(card_palette);
    // An upper limit only: in a parent 400 wide the margins of 24 on each side leave the card at
    // most 352.
    card->setMaximumWidth(420);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *title = plain_label(TITLE, 20, true, look.text, card);
    title->setObjectName(QStringLiteral("LogoutTitle"));
    column->addWidget(title);
    // Being signed in changes this question alone; title and buttons are the same for a guest.
    auto *text = plain_label(signed_in ? TEXT_SIGNED_IN : TEXT_GUEST, 16, false, look.text, card);
    text->setObjectName(QStringLiteral("LogoutText"));
    column->addWidget(text);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *cancel = new QPushButton(CANCEL, card);
    cancel->setObjectName(QStringLiteral("LogoutCancel"));
    auto *confirm = new QPushButton(CONFIRM, card);
    confirm->setObjectName(QStringLiteral("LogoutConfirm"));
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &LogoutDialog::cancelled);
    connect(confirm, &QPushButton::clicked, this, [this, confirm, cancel] {
        // One answer only: a second press while the sign-out runs does nothing.
        confirm->setEnabled(false);
        // Both buttons go off before the signal is sent, so a directly connected slot already
        // finds them disabled. Nothing here enables them again.
        cancel->setEnabled(false);
        emit confirmed();
    });

    // Without a parent there is nothing to follow, and _fit() leaves the geometry alone.
    if (parent)
        parent->installEventFilter(this);
    _fit();
}

void LogoutDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An alpha of 140 out of 255 darkens what lies below by about 55 percent and keeps it visible.
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
}

bool LogoutDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class result is returned, so the parent still handles
    // its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _fit();
    return QWidget::eventFilter(watched, event);
}

void LogoutDialog::_fit()
{
    // A child's geometry is in its parent's coordinates, so rect(), which starts at 0,0, is the
    // right measure; geometry() would add the parent's own position.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}
