/*
 * Builds the lock card once, in the constructor, and leaves behind the raw pointers through which
 * LockScreen connects signals, moves the focus and reads the digits. Qt's parent tree under root
 * owns the widgets, so LockView frees nothing and its pointers go stale once root's children are
 * gone. Later calls only adjust that tree: the message line, whether input is enabled, and the
 * width of the box.
 */
#include "lock/lock_view.h"

#include "lock/lock_rules.h"
#include "settings/settings_store.h"
#include "ui/kit_widgets.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns the widget with its own type, so a kit call can be named and stored in one expression.
template <typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *centred(QLabel *label)
{
    label->setAlignment(Qt::AlignCenter);
    return UIKit::wrap(label);
}

KitLineEdit *pin_field(int index)
{
    KitLineEdit *field = named(UIKit::line_edit(QStringLiteral("•"), true), QStringLiteral("PinField%1").arg(index));
    field->setMaxLength(1);
    field->setAlignment(Qt::AlignCenter);
    // The hints only advise an on-screen keyboard; LockScreen's change handler is what reduces a
    // field to one digit.
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    field->setFont(UIKit::font(LockView::PIN_FONT_SIZE, true));
    field->setMinimumSize(UIKit::px(LockView::PIN_FIELD_WIDTH), UIKit::px(LockView::PIN_FIELD_HEIGHT));
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The placeholder dot is the field's only hint; no context menu can paste a clipboard in.
    field->setContextMenuPolicy(Qt::NoContextMenu);
    return field;
}

} // namespace

LockView::LockView(QWidget *root)
{
    // Parented before the other children and left out of the layout, so it stacks beneath them.
    UIKit::gradient_bg()->setParent(root);

    auto *root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    const int margin = UIKit::px(16);
    margins = SafeArea::margin_container(QMargins(margin, margin, margin, margin));
    root_layout->addWidget(margins);
    // The cast is unchecked: it relies on margin_container installing a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(margins->layout());

    card = named(UIKit::card(), QStringLiteral("LockCard"));
    box = named(new QWidget(card), QStringLiteral("LockBox"));
    box->setMinimumWidth(UIKit::px(BOX_MIN_WIDTH));
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(UIKit::px(12));
    card->column()->addWidget(box);

    title = named(centred(UIKit::title(LockRules::TITLE)), QStringLiteral("LockTitle"));
    lines->addWidget(title);
    subtitle = named(centred(UIKit::muted(LockRules::SUBTITLE, 13)), QStringLiteral("LockSubtitle"));
    lines->addWidget(subtitle);

    fields_row = named(new QWidget(box), QStringLiteral("PinFields"));
    auto *row = new QHBoxLayout(fields_row);
    row->setContentsMargins(0, UIKit::px(4), 0, UIKit::px(4));
    row->setSpacing(UIKit::px(10));
    row->addStretch(1);
    // The order of this list is the order of the PIN's digits: LockScreen joins the texts by it
    // and steps to index + 1 after a digit.
    for (int i = 0; i < SettingsStore::PIN_LENGTH; ++i) {
        KitLineEdit *field = pin_field(i);
        row->addWidget(field);
        fields << field;
    }
    row->addStretch(1);
    lines->addWidget(fields_row);

    status = named(centred(UIKit::label(QString())), QStringLiteral("LockError"));
    status->setFont(UIKit::font(UIKit::CAPTION_FONT_SIZE));
    lines->addWidget(status);

    unlock_button = named(UIKit::button(LockRules::UNLOCK, true), QStringLiteral("UnlockButton"));
    unlock_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lines->addWidget(unlock_button);

    forgot_button = named(UIKit::link_button(LockRules::FORGOT), QStringLiteral("ForgotPinButton"));
    forgot_button->setFont(UIKit::font(UIKit::CAPTION_FONT_SIZE));
    forgot_button->setMinimumHeight(UIKit::px(48));
    // Reached by Tab only, never by a tap or by the fields' own moves: Enter or Space meant for
    // the fields cannot start a sign-out, and its dialog opens on "Отмена" all the same.
    forgot_button->setFocusPolicy(Qt::TabFocus);
    lines->addWidget(forgot_button, 0, Qt::AlignHCenter);

    column->addStretch(1);
    // This row has no widget yet, so the card gets its parent only when addLayout below attaches
    // the row to the column.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card);
    centre->addStretch(1);
    column->addLayout(centre);
    column->addStretch(1);

    // Hides the still empty status line, so that it takes no space in the card.
    clear_status();
}

void LockView::set_status(const QString &text, Tone tone)
{
    status->setText(text);
    UIKit::set_text_color(status, tone == Tone::Error ? UIKit::DANGER : UIKit::MUTED);
    status->setVisible(!text.isEmpty());
}

void LockView::fit_width(int root_width)
{
    // Both margins are read afresh on each call, so a change in them counts from the next one.
    // With 32 px of outer and 40 px of inner margins in total, a 320 px root leaves 248 px, which
    // replaces an unscaled minimum of 300. The outer max keeps the minimum from going negative on
    // a very narrow root.
    const QMargins outer = margins->layout()->contentsMargins();
    const QMargins inner = card->column()->contentsMargins();
    const int room = root_width - outer.left() - outer.right() - inner.left() - inner.right();
    box->setMinimumWidth(std::max(0, std::min(UIKit::px(BOX_MIN_WIDTH), room)));
}

void LockView::set_input_enabled(bool enabled)
{
    // Leaves forgot_button alone; LockScreen disables that one itself while signing out.
    for (KitLineEdit *field : fields)
        field->setEnabled(enabled);
    unlock_button->setEnabled(enabled);
}
