/*
 * Builds the widget tree of the settings section and hands the controls out through member
 * pointers. The constructor lays a header above a scroll area and calls one _build method per
 * card, in the order the cards appear; each gets its panel and column from card() and fills that
 * column. No signals are connected here and the preference values are not read, so captions start
 * empty and switches and choice buttons are left for the owner to set. Choice buttons sit in a
 * SegmentGrid, which drops to one column when a word would not fit. Texts come mostly from
 * SettingsRules, preset lists from SettingsStore.
 */
#include "settings/settings_tab_view.h"

#include "settings/pin_settings.h"
#include "settings/settings_store.h"
#include "settings/settings_tab_rules.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int SEGMENT_FONT_SIZE = 15;
// Switch rows: the row's title a little below the body size, so that the longest word of a
// category ("Напоминания") leaves room for the switch on a phone at the largest scale.
constexpr int ROW_TITLE_FONT_SIZE = 15;

// Makes one option of a choice. It is checkable, but picking one and releasing the others is the
// work of the exclusive QButtonGroup that the caller adds it to.
KitButton *segment(const QString &text, const QString &name)
{
    KitButton *button = UIKit::button(text);
    button->setObjectName(name);
    button->setCheckable(true);
    // A size below the body's, so that a label's longest word fits half a phone's width.
    button->setFont(UIKit::font(SEGMENT_FONT_SIZE));
    button->set_word_wrap(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

// The expanding width lets a button fill its card or share a row evenly, and the word wrap lets a
// long label grow downwards instead of forcing the card wider.
KitButton *wide_button(const QString &text, const char *name, bool primary = false)
{
    KitButton *button = UIKit::button(text, primary);
    button->setObjectName(QString::fromLatin1(name));
    button->set_word_wrap(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

KitLineEdit *pin_field(const QString &placeholder, const char *name)
{
    KitLineEdit *field = UIKit::line_edit(placeholder, true);
    field->setObjectName(QString::fromLatin1(name));
    // The length limit is enforced by the field, for pasted text too. The hints below just steer
    // an on-screen keyboard and reject nothing, so the checks on the PIN itself belong to the code
    // that receives it.
    field->setMaxLength(SettingsStore::PIN_LENGTH);
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return field;
}

} // namespace

// Starts with the full number of columns because the real width is not known yet; resizeEvent
// corrects this once a layout gives the grid its size. The buttons become children of this widget
// when the grid takes them.
SegmentGrid::SegmentGrid(QList<KitButton *> buttons, QWidget *parent) : QWidget(parent), buttons_(std::move(buttons))
{
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(UIKit::px(8));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _place(COLUMNS);
}

// Finds whether the longest unbreakable piece of any label fits one column. If COLUMNS is 2, the
// spacing 8 and the width 308, a column gets (308 - 8) / 2 = 150; a word of 120 with a padding of
// 40 needs 160, so the answer is 1. One such word is enough to switch the whole grid.
int SegmentGrid::columns_for(int width) const
{
    const int column = (width - grid_->horizontalSpacing() * (COLUMNS - 1)) / COLUMNS;
    for (const KitButton *button : buttons_) {
        const QFontMetrics metrics(button->font());
        // What the button asks for beyond its text on one line, that is its margins and frame. It
        // is measured per button, so it follows the font and the style in use.
        const int padding = button->sizeHint().width() - metrics.size(0, button->text()).width();
        // Words are measured one by one because the label may wrap at spaces; the full label is
        // allowed to be wider than the column.
        for (const QString &word : button->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) + padding > column)
                return 1;
        }
    }
    return COLUMNS;
}

void SegmentGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int wanted = columns_for(width());
    // Placing again changes the height and can bring another resize event. The comparison stops
    // that from repeating, since the same width gives the same count.
    if (wanted != columns_)
        _place(wanted);
}

void SegmentGrid::_place(int columns)
{
    columns_ = columns;
    // removeWidget only takes a button out of the grid; it stays a child of this widget and keeps
    // its checked state and its group. On the first call there is nothing to remove.
    for (KitButton *button : buttons_)
        grid_->removeWidget(button);
    // Columns no longer used must lose their stretch: a QGridLayout remembers it, and an empty
    // column would go on taking its share of the width after the change to one column.
    for (int c = 0; c < COLUMNS; ++c)
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
    // The buttons fill row by row. With three buttons in two columns the third has i = 2: row 1,
    // column 0, and as 2 % 2 is 0 it is alone and spans both columns. With four, the last lands in
    // column 1 and spans one.
    for (int i = 0; i < buttons_.size(); ++i) {
        // A last one alone takes the whole row.
        const bool alone = columns > 1 && i == buttons_.size() - 1 && i % columns == 0;
        grid_->addWidget(buttons_[i], i / columns, i % columns, 1, alone ? columns : 1);
    }
}

// Plain text is set because QLabel otherwise guesses the format, and a name or server text
// containing tags would be rendered as markup. Returns the same label so that calls can be nested;
// an empty name leaves the object name untouched.
QLabel *SettingsTabView::wrapped(QLabel *label, const QString &name)
{
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// Returns the panel for the caller to place, and through column, which must not be null, the
// layout to fill. The heading is already its first item, so whatever the caller adds comes below
// it.
KitPanel *SettingsTabView::card(const char *name, const QString &heading, const QString &subtitle, QVBoxLayout **column)
{
    KitPanel *panel = UIKit::card();
    panel->setObjectName(QString::fromLatin1(name));
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    *column = panel->column();
    (*column)->setSpacing(UIKit::px(10));
    (*column)->addWidget(UIKit::section(heading, subtitle));
    return panel;
}

// The switch comes back through out, which must not be null; the caller names it and keeps the
// pointer, since the row itself offers no way to find it. The row has no object name unless one is
// given.
QWidget *SettingsTabView::switch_row(const QString &title, const QString &hint, KitSwitch **out,
                                     const QString &row_name)
{
    QWidget *row = UIKit::hbox(8);
    if (!row_name.isEmpty())
        row->setObjectName(row_name);
    QWidget *lines = UIKit::vbox(2);
    lines->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QLabel *heading = wrapped(UIKit::label(title));
    heading->setFont(UIKit::font(ROW_TITLE_FONT_SIZE));
    UIKit::box_layout(lines)->addWidget(heading);
    if (!hint.isEmpty())
        UIKit::box_layout(lines)->addWidget(wrapped(UIKit::muted(hint, 13)));
    // The switch carries no text of its own, as the title stands in a separate label that can
    // wrap. With a fixed size and no stretch it keeps its width while the lines take the rest.
    KitSwitch *toggle = UIKit::switch_button(QString());
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    UIKit::box_layout(row)->addWidget(lines, 1);
    UIKit::box_layout(row)->addWidget(toggle, 0, Qt::AlignVCenter);
    *out = toggle;
    return row;
}

// Expects a root without a layout, since it installs its own. The widgets end up owned by root
// through the Qt parent chain, so they go when root goes.
SettingsTabView::SettingsTabView(QWidget *root, bool with_security)
{
    // The background is a plain child outside the column layout, which therefore does not size it.
    // It is parented before the header and the scroll area, so these are stacked above it.
    background = UIKit::gradient_bg();
    background->setParent(root);

    // The shell's content area already keeps the sides clear; the section adds only a little,
    // so that its cards keep their width on a narrow phone at the larger sizes.
    auto *column = new QVBoxLayout(root);
    const int side = UIKit::px(4);
    const int margin = UIKit::px(12);
    column->setContentsMargins(side, margin, side, margin);
    column->setSpacing(UIKit::px(12));

    header = UIKit::card();
    header->setObjectName(QStringLiteral("SettingsHeader"));
    header->column()->setSpacing(UIKit::px(4));
    header->column()->addWidget(wrapped(UIKit::title(SettingsRules::TITLE), QStringLiteral("SettingsTitle")));
    header->column()->addWidget(wrapped(UIKit::muted(SettingsRules::SUBTITLE), QStringLiteral("SettingsSubtitle")));
    column->addWidget(header);

    scroll = UIKit::scroll();
    scroll->setObjectName(QStringLiteral("SettingsScroll"));
    // Created without a parent; the scroll area takes ownership in setWidget. The button groups
    // made by the _build methods are parented to it, so it must exist before they run.
    content = new QWidget;
    content->setObjectName(QStringLiteral("SettingsContent"));
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(UIKit::px(12));
    _build_scale(cards);
    _build_appearance(cards);
    _build_notifications(cards);
    _build_maintenance(cards);
    _build_pin(cards);
    // Without this card the two security pointers are not assigned here, so code that uses them
    // must first know that the card was built.
    if (with_security)
        _build_security(cards);
    _build_about(cards);
    _build_onboarding(cards);
    _build_account(cards);
    // Takes up spare height on a tall window, so the cards stay together at the top instead of
    // spreading out.
    cards->addStretch(1);
    // Comes after the layout is installed and filled: QScrollArea expects the widget's layout to
    // be in place when it takes the widget.
    scroll->setWidget(content);
    UIKit::attach_touch_scroll(scroll);
    column->addWidget(scroll, 1);
}

void SettingsTabView::_build_scale(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::scale_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));

    scale_group = new QButtonGroup(content);
    scale_group->setExclusive(true);
    const QList<QJsonObject> presets = SettingsStore::scale_presets();
    for (int i = 0; i < presets.size(); ++i) {
        KitButton *button = segment(SettingsRules::scale_label(presets[i]), QStringLiteral("ScaleButton%1").arg(i));
        // The id is the preset's position, the same index that SettingsRules::preset_index_of
        // returns and SettingsModel::choose_scale takes. Adding buttons in another order than the
        // presets would select the wrong scale.
        scale_group->addButton(button, i);
        scale_buttons << button;
    }
    col->addWidget(new SegmentGrid(scale_buttons));
    col->addWidget(UIKit::divider());
    scale_preview = wrapped(UIKit::label(SettingsRules::SCALE_PREVIEW), QStringLiteral("ScalePreview"));
    col->addWidget(scale_preview);
    scale_caption = wrapped(UIKit::muted(QString()), QStringLiteral("ScaleCaption"));
    col->addWidget(scale_caption);
}

void SettingsTabView::_build_appearance(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::appearance_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));

    theme_group = new QButtonGroup(content);
    theme_group->setExclusive(true);
    const QList<QJsonObject> presets = SettingsStore::theme_presets();
    for (int i = 0; i < presets.size(); ++i) {
        KitButton *button =
            segment(presets[i].value(QLatin1String("title")).toString(), QStringLiteral("ThemeButton%1").arg(i));
        // The id is again a position in the preset list, but SettingsModel::choose_theme takes a
        // value, so a click has to be turned into that preset's value first.
        theme_group->addButton(button, i);
        theme_buttons << button;
    }
    col->addWidget(new SegmentGrid(theme_buttons));
    theme_caption = wrapped(UIKit::muted(QString()), QStringLiteral("ThemeCaption"));
    col->addWidget(theme_caption);
    col->addWidget(UIKit::divider());
    col->addWidget(switch_row(SettingsRules::VIBRATION_TITLE, SettingsRules::VIBRATION_HINT, &vibration_switch,
                              QStringLiteral("VibrationRow")));
    vibration_switch->setObjectName(QStringLiteral("VibrationSwitch"));
}

void SettingsTabView::_build_notifications(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::notifications_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));

    for (const QJsonObject &kind : SettingsStore::notification_kinds()) {
        const QString key = kind.value(QLatin1String("key")).toString();
        QString title = kind.value(QLatin1String("title")).toString();
        // A kind without a title falls back to its key, so its switch is never left without a
        // label.
        if (title.isEmpty())
            title = key;
        KitSwitch *toggle = nullptr;
        col->addWidget(switch_row(title, kind.value(QLatin1String("hint")).toString(), &toggle));
        toggle->setObjectName(QStringLiteral("NotifSwitch_%1").arg(key));
        // Stored under the preference key, so the owner can match each switch to the key that
        // SettingsModel::set_notification expects without relying on the order of the rows.
        notification_switches.insert(key, toggle);
    }

    col->addWidget(UIKit::divider());
    col->addWidget(switch_row(SettingsRules::QUIET_TITLE, SettingsRules::QUIET_HINT, &quiet_switch));
    quiet_switch->setObjectName(QStringLiteral("QuietSwitch"));

    // One list a line: side by side, a time and the list's arrow do not fit half a phone's
    // width at the largest scale.
    auto *times = new QGridLayout;
    times->setContentsMargins(0, 0, 0, 0);
    times->setHorizontalSpacing(UIKit::px(12));
    times->setVerticalSpacing(UIKit::px(8));
    // The column of lists takes the spare width, while the short words "с" and "по" keep their
    // own; both lists thus start at the same edge.
    times->setColumnStretch(1, 1);
    quiet_from = UIKit::option_button();
    quiet_from->setObjectName(QStringLiteral("QuietFrom"));
    quiet_to = UIKit::option_button();
    quiet_to->setObjectName(QStringLiteral("QuietTo"));
    const QString words[2] = {QStringLiteral("с"), QStringLiteral("по")};
    KitOptionButton *lists[2] = {quiet_from, quiet_to};
    // Row 0 is the start and row 1 the end, with words and lists paired by index. The lists are
    // left empty here; SettingsRules::quiet_minutes gives the times to offer.
    for (int i = 0; i < 2; ++i) {
        lists[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        times->addWidget(UIKit::label(words[i]), i, 0);
        times->addWidget(lists[i], i, 1);
    }
    col->addLayout(times);
    quiet_hint = wrapped(UIKit::muted(QString(), 13), QStringLiteral("QuietHint"));
    col->addWidget(quiet_hint);
}

void SettingsTabView::_build_maintenance(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::maintenance_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));
    col->addWidget(switch_row(SettingsRules::MAINTENANCE_TITLE, SettingsRules::MAINTENANCE_HINT, &maintenance_switch,
                              QStringLiteral("MaintenanceRow")));
    maintenance_switch->setObjectName(QStringLiteral("MaintenanceSwitch"));
    maintenance_switch->setToolTip(SettingsRules::MAINTENANCE_TOOLTIP);
}

// Creates the three fields and both buttons whether or not a PIN is set. Showing those that suit
// the current state, and changing the status and the button label, is left to the owner.
void SettingsTabView::_build_pin(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::pin_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));

    pin_status = wrapped(UIKit::label(QString()), QStringLiteral("PinStatus"));
    col->addWidget(pin_status);
    pin_current = pin_field(QStringLiteral("Текущий PIN"), "PinCurrentEdit");
    pin_new = pin_field(QStringLiteral("PIN (4 цифры)"), "PinNewEdit");
    pin_repeat = pin_field(QStringLiteral("Повторите PIN"), "PinRepeatEdit");
    col->addWidget(pin_current);
    col->addWidget(pin_new);
    col->addWidget(pin_repeat);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(UIKit::px(8));
    pin_save = wide_button(QStringLiteral("Установить PIN"), "PinSaveButton", true);
    pin_disable = wide_button(QStringLiteral("Отключить"), "PinDisableButton");
    // Equal stretch shares the spare width evenly between the two buttons, and if one is hidden
    // the other takes the whole row.
    buttons->addWidget(pin_save, 1);
    buttons->addWidget(pin_disable, 1);
    col->addLayout(buttons);

    pin_error = wrapped(UIKit::label(QString()), QStringLiteral("PinError"));
    UIKit::set_text_color(pin_error, UIKit::DANGER);
    // Hidden instead of merely empty, because a visible empty label would still take a line and
    // its spacing in the card. Whoever sets an error text must also show the label.
    pin_error->hide();
    col->addWidget(pin_error);
    col->addWidget(wrapped(UIKit::muted(PinSettings::HINT, 13), QStringLiteral("PinHint")));
}

// Runs only when the constructor is told to include the card; it checks no role itself.
// SettingsRules::may_open_security holds the rule for roles.
void SettingsTabView::_build_security(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::security_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));
    col->addWidget(wrapped(UIKit::muted(SettingsRules::SECURITY_HINT, 13)));
    security_two_factor = wide_button(QStringLiteral("Двухфакторная аутентификация"), "SecurityTwoFactorButton", true);
    security_journal = wide_button(QStringLiteral("Журнал входов"), "SecurityJournalButton");
    col->addWidget(security_two_factor);
    col->addWidget(security_journal);
}

void SettingsTabView::_build_about(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::about_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));
    about_version = wrapped(UIKit::label(QString()), QStringLiteral("AboutVersion"));
    about_server = wrapped(UIKit::muted(QString(), 13), QStringLiteral("AboutServer"));
    col->addWidget(about_version);
    col->addWidget(about_server);
    diagnostics_button = wide_button(QStringLiteral("Диагностика"), "DiagnosticsButton");
    authors_button = wide_button(QStringLiteral("Авторы проекта"), "AuthorsButton");
    reset_cache_button = wide_button(SettingsRules::RESET_TITLE, "ResetCacheButton");
    // Sets the text colour for the normal, hover, pressed and focus states, so the warning colour
    // does not vanish on interaction; the other fields of the look keep their defaults. The colour
    // is read when the recipe runs, not here, and the lambda captures nothing that could go out of
    // scope.
    reset_cache_button->set_look_recipe([] {
        ControlLook look;
        look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::DANGER;
        return look;
    });
    col->addWidget(diagnostics_button);
    col->addWidget(authors_button);
    col->addWidget(reset_cache_button);
}

void SettingsTabView::_build_onboarding(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::onboarding_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));
    col->addWidget(wrapped(UIKit::muted(SettingsRules::ONBOARDING_HINT, 13)));
    onboarding_button = wide_button(SettingsRules::ONBOARDING_AGAIN, "OnboardingButton");
    help_button = wide_button(SettingsRules::HELP_ALL, "HelpButton");
    col->addWidget(onboarding_button);
    col->addWidget(help_button);
}

// The caption and the logout button are made for guests too; the text comes later from the login
// state, and any hiding of the button is up to the owner.
void SettingsTabView::_build_account(QVBoxLayout *cards)
{
    const SettingsRules::Card &info = SettingsRules::account_card();
    QVBoxLayout *col = nullptr;
    cards->addWidget(card(info.name, info.heading, info.subtitle, &col));
    account_caption = wrapped(UIKit::label(QString()), QStringLiteral("AccountCaption"));
    col->addWidget(account_caption);
    logout_button = wide_button(QStringLiteral("Выйти из аккаунта"), "LogoutButton");
    col->addWidget(logout_button);
}
