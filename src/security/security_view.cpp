/*
 * Builds the widgets of the security screen and copies model state into them. Each builder returns
 * a struct of raw pointers; the widgets belong to the Qt tree they are placed in, so the struct is
 * a set of handles and frees nothing. The frame comes first, then the cards, which the caller adds
 * to the frame's column. After that data flows one way: a model changes, and the matching render()
 * reads it again and sets texts, visibility and enabled states. No signals are connected here, and
 * the secret, link and QR picture are left for the caller to fill.
 */
#include "security/security_view.h"

#include "qr/qr_overlay.h"
#include "security/login_journal_model.h"
#include "security/two_factor_model.h"
#include "ui/glow_background.h"
#include "ui/kit_widgets.h"
#include "ui/painted_cards.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SecurityView {

namespace {

// Plain text is forced because QLabel guesses the format by default, and a server message with
// HTML tags in it would be shown as markup. Word wrap lets long texts grow downwards instead of
// widening the column.
QLabel *wrapped(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A confirmation over its cancel, each the full width: "Подтвердить и включить" would not fit
// half a narrow phone at the larger scales.
QWidget *button_stack(KitButton *first, KitButton *second)
{
    QWidget *stack = UIKit::vbox(8);
    first->set_word_wrap(true);
    second->set_word_wrap(true);
    UIKit::box_layout(stack)->addWidget(first);
    UIKit::box_layout(stack)->addWidget(second);
    return stack;
}

QWidget *button_row(KitButton *first, KitButton *second)
{
    QWidget *row = UIKit::hbox(8);
    first->set_word_wrap(true);
    second->set_word_wrap(true);
    UIKit::box_layout(row)->addWidget(first, 1);
    UIKit::box_layout(row)->addWidget(second, 1);
    return row;
}

QWidget *field_with_copy(KitLineEdit *field, KitButton *copy)
{
    QWidget *row = UIKit::hbox(8);
    field->setReadOnly(true);
    UIKit::box_layout(row)->addWidget(field, 1);
    UIKit::box_layout(row)->addWidget(copy);
    return row;
}

// Also fills frame.back and frame.header, so it must be given the same Frame the builder returns.
// The card is not in a layout yet; both builders add it themselves.
QWidget *header(Frame &frame)
{
    KitPanel *card = named(UIKit::card(), "SecurityHeader");
    // The way back above the title: at the larger scales "Безопасность" needs the whole width.
    QWidget *row = UIKit::hbox(10);
    frame.back =
        named(UIKit::icon_button(QStringLiteral("←"), QStringLiteral("Назад в настройки")), "SecurityBackButton");
    UIKit::box_layout(row)->addWidget(frame.back, 0, Qt::AlignLeft);
    UIKit::box_layout(row)->addStretch(1);
    card->column()->addWidget(row);
    card->column()->addWidget(wrapped(UIKit::title(QStringLiteral("Безопасность"))));
    card->column()->addWidget(
        wrapped(UIKit::muted(QStringLiteral("Двухфакторная аутентификация и журнал входов"), 13)));
    frame.header = card;
    return card;
}

// The background is a child of root but stays out of the column. It is created first because Qt
// stacks later siblings above earlier ones. A widget holds one layout, so root must come without
// one.
QVBoxLayout *start_root(QWidget *root)
{
    new GlowBackground(root);
    auto *column = new QVBoxLayout(root);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(margin);
    return column;
}

} // namespace

// Muted leaves the switch and shares the last return with any value outside the enum. Without a
// default branch a compiler can warn about a new tone not handled here.
QColor tone_color(SecurityRules::Tone tone)
{
    switch (tone) {
    case SecurityRules::Tone::Success:
        return UIKit::SUCCESS;
    case SecurityRules::Tone::Danger:
        return UIKit::DANGER;
    case SecurityRules::Tone::Warning:
        return UIKit::WARNING;
    case SecurityRules::Tone::Muted:
        break;
    }
    return UIKit::MUTED;
}

// The caller adds the cards to frame.column, inside the scroll area. The done button goes into the
// outer column instead, so it stays in sight while the cards scroll.
Frame build_allowed(QWidget *root)
{
    Frame frame;
    QVBoxLayout *column = start_root(root);
    frame.scroll = named(UIKit::scroll(), "SecurityScroll");
    // Makes the content follow the viewport's width, so wrapped labels break their lines to fit.
    // With the horizontal bar off, anything wider could not be scrolled to.
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget *content = UIKit::vbox(12);
    frame.column = UIKit::box_layout(content);
    frame.column->addWidget(header(frame));
    frame.scroll->setWidget(content);
    column->addWidget(frame.scroll, 1);
    frame.done = named(UIKit::button(QStringLiteral("Готово"), true), "SecurityDoneButton");
    column->addWidget(frame.done);
    return frame;
}

// frame.scroll and frame.column stay null here, so code serving both views has to test them first.
// The closing button uses the same field as in the allowed view.
Frame build_denied(QWidget *root)
{
    Frame frame;
    QVBoxLayout *column = start_root(root);
    column->addWidget(header(frame));
    column->addWidget(
        UIKit::empty_state(
            QStringLiteral("🔒"), QStringLiteral("Раздел недоступен"),
            QStringLiteral("Журнал входов и двухфакторная аутентификация доступны только администраторам школы.")),
        1);
    frame.done = named(UIKit::button(QStringLiteral("Закрыть"), true), "SecurityCloseButton");
    column->addWidget(frame.done);
    return frame;
}

// The setup, recovery code and disable boxes are all built at once and hidden. Later changes
// toggle their visibility instead of rebuilding them, so the pointers hold as long as the card
// lives.
TwoFactorCard build_two_factor_card()
{
    TwoFactorCard c;
    c.card = named(UIKit::card(), "TwoFactorCard");
    QVBoxLayout *column = c.card->column();
    column->addWidget(UIKit::section(QStringLiteral("Двухфакторная аутентификация"),
                                     QStringLiteral("Код из приложения-аутентификатора при входе")));
    c.status = named(wrapped(UIKit::muted(QStringLiteral("Проверяем состояние…"))), "TwoFactorStatus");
    column->addWidget(c.status);
    c.enable = named(UIKit::button(QStringLiteral("Включить 2FA"), true), "TwoFactorEnableButton");
    // Off until render() finds the status known: before the first reply the card can't tell
    // whether the factor is already on.
    c.enable->setEnabled(false);
    column->addWidget(c.enable);
    c.disable = named(UIKit::button(QStringLiteral("Отключить 2FA")), "TwoFactorDisableButton");
    UIKit::set_text_color(c.disable, UIKit::DANGER);
    c.disable->hide();
    column->addWidget(c.disable);

    c.setup = named(UIKit::vbox(8), "TwoFactorSetup");
    QBoxLayout *setup = UIKit::box_layout(c.setup);
    setup->addWidget(UIKit::divider());
    setup->addWidget(wrapped(UIKit::label(QStringLiteral("1. Добавьте аккаунт в приложение-аутентификатор"))));
    const int side = UIKit::px(220);
    c.qr = named(new QrPicture(side, side), "TwoFactorQr");
    c.qr->hide();
    setup->addWidget(c.qr, 0, Qt::AlignHCenter);
    c.qr_hint = named(wrapped(UIKit::muted(QString())), "TwoFactorQrHint");
    setup->addWidget(c.qr_hint);
    setup->addWidget(wrapped(UIKit::muted(QStringLiteral("Секрет (если QR не сканируется)"))));
    c.secret = named(UIKit::line_edit(QStringLiteral("Секрет")), "TwoFactorSecret");
    c.copy_secret = named(UIKit::button(QStringLiteral("Копировать")), "TwoFactorCopySecret");
    setup->addWidget(field_with_copy(c.secret, c.copy_secret));
    setup->addWidget(wrapped(UIKit::muted(QStringLiteral("Ссылка otpauth:// для ручного добавления"))));
    c.link = named(UIKit::line_edit(QStringLiteral("otpauth://…")), "TwoFactorOtpauth");
    c.copy_link = named(UIKit::button(QStringLiteral("Копировать")), "TwoFactorCopyLink");
    setup->addWidget(field_with_copy(c.link, c.copy_link));
    setup->addWidget(UIKit::divider());
    setup->addWidget(wrapped(UIKit::label(QStringLiteral("2. Введите 6-значный код из приложения"))));
    c.code = named(UIKit::line_edit(QStringLiteral("Например, 123456")), "TwoFactorCode");
    // The limit stops input at six characters, but the digits hint merely suggests a keypad to an
    // on-screen keyboard, and letters from a hardware one still get in. The deciding check is in
    // TwoFactorModel::enable().
    c.code->setMaxLength(6);
    c.code->setInputMethodHints(Qt::ImhDigitsOnly);
    setup->addWidget(c.code);
    c.confirm = named(UIKit::button(QStringLiteral("Подтвердить и включить"), true), "TwoFactorEnableConfirm");
    c.setup_cancel = named(UIKit::button(QStringLiteral("Отмена")), "TwoFactorSetupCancel");
    setup->addWidget(button_stack(c.confirm, c.setup_cancel));
    c.setup->hide();
    column->addWidget(c.setup);

    c.codes = named(UIKit::vbox(6), "TwoFactorCodes");
    QBoxLayout *codes = UIKit::box_layout(c.codes);
    codes->addWidget(UIKit::divider());
    c.codes_caption = named(wrapped(UIKit::label(QString())), "TwoFactorCodesCaption");
    codes->addWidget(c.codes_caption);
    codes->addWidget(wrapped(
        UIKit::muted(QStringLiteral("Каждый код одноразовый. Показываются только один раз — сохраните их сейчас."))));
    QWidget *list = named(UIKit::vbox(2), "TwoFactorCodesList");
    // This layout holds the code labels and nothing else. show_codes() relies on that when it
    // compares count() with the number of codes and when it empties the layout.
    c.codes_list = UIKit::box_layout(list);
    codes->addWidget(list);
    c.copy_codes = named(UIKit::button(QStringLiteral("Скопировать"), true), "TwoFactorCopyCodes");
    codes->addWidget(c.copy_codes);
    c.codes->hide();
    column->addWidget(c.codes);

    c.disable_box = named(UIKit::vbox(8), "TwoFactorDisable");
    QBoxLayout *off = UIKit::box_layout(c.disable_box);
    off->addWidget(UIKit::divider());
    off->addWidget(wrapped(UIKit::muted(
        QStringLiteral("Введите 6-значный код из приложения или один из сохранённых кодов восстановления."))));
    c.disable_code = named(UIKit::line_edit(QStringLiteral("6 цифр или код восстановления")), "TwoFactorDisableCode");
    c.disable_code->setMaxLength(16);
    off->addWidget(c.disable_code);
    c.disable_confirm = named(UIKit::button(QStringLiteral("Отключить 2FA"), true), "TwoFactorDisableConfirm");
    c.disable_cancel = named(UIKit::button(QStringLiteral("Отмена")), "TwoFactorDisableCancel");
    off->addWidget(button_stack(c.disable_confirm, c.disable_cancel));
    c.disable_box->hide();
    column->addWidget(c.disable_box);
    return c;
}

// Keeps no state of its own, so it can run on each changed() and a repeat gives the same result.
// It leaves the input fields alone, so a half-typed code survives a render.
void render(TwoFactorCard &card, const TwoFactorModel &model)
{
    card.status->setText(model.status_text());
    UIKit::set_text_color(card.status, tone_color(model.status_tone()));
    card.enable->setVisible(model.show_enable_button());
    card.enable->setEnabled(model.status_known() && !model.busy());
    card.disable->setVisible(model.show_disable_button());
    card.disable->setEnabled(!model.busy());
    card.confirm->setEnabled(!model.busy());
    card.disable_confirm->setEnabled(!model.busy());
    card.setup->setVisible(model.setup_active());
    card.disable_box->setVisible(model.disable_active());
    show_codes(card, model.recovery_codes());
}

void show_codes(TwoFactorCard &card, const QStringList &codes)
{
    const QString caption = QStringLiteral("Коды восстановления (%1)").arg(codes.size());
    // With ten codes and no rows the test fails and ten labels are built; the next render with ten
    // codes keeps them, along with any text selected in them. Equality is judged by count, not
    // content: cancel_setup() and a successful disable() empty the model's list, and that pass
    // clears the old rows.
    if (card.codes_caption->text() == caption && card.codes_list->count() == codes.size()) {
        card.codes->setVisible(!codes.isEmpty());
        return;
    }
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted. The
    // rest move up, so index 0 is taken until null comes back.
    while (QLayoutItem *item = card.codes_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    card.codes->setVisible(!codes.isEmpty());
    card.codes_caption->setText(caption);
    for (const QString &code : codes) {
        QLabel *line = wrapped(UIKit::label(code));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card.codes_list->addWidget(line);
    }
}

// The texts set here are starting values until the first render(). The list keeps a pointer to the
// model, so the model has to outlive it.
JournalCard build_journal_card(const LoginJournalModel &model)
{
    JournalCard j;
    j.card = named(UIKit::card(), "LoginJournalCard");
    QVBoxLayout *column = j.card->column();
    column->addWidget(
        UIKit::section(QStringLiteral("Журнал входов"), QStringLiteral("Кто и откуда входил в аккаунты школы")));
    QWidget *top = UIKit::hbox(8);
    j.caption = named(wrapped(UIKit::muted(QStringLiteral("Загрузка…"))), "LoginJournalCaption");
    j.refresh = named(UIKit::button(QStringLiteral("Обновить")), "LoginJournalRefresh");
    UIKit::box_layout(top)->addWidget(j.caption, 1, Qt::AlignVCenter);
    UIKit::box_layout(top)->addWidget(j.refresh);
    column->addWidget(top);
    j.error = named(wrapped(UIKit::label(QString())), "LoginJournalError");
    UIKit::set_text_color(j.error, UIKit::DANGER);
    j.error->hide();
    column->addWidget(j.error);
    j.empty = UIKit::empty_state(QStringLiteral("🕒"), QStringLiteral("Пока нет записей"),
                                 QStringLiteral("Здесь появятся входы и события безопасности."));
    j.empty->hide();
    column->addWidget(j.empty);
    const LoginJournalModel *source = &model;
    // The list gets callbacks instead of rows: the number of entries, a string joined from an
    // entry's time, login and action, and the sketch to paint. They read the model's current page,
    // so an index must be below its present count.
    j.rows = named(new PaintedCards({[source] { return int(source->entries().size()); },
                                     [source](int i) {
                                         const LoginAuditEntry &entry = source->entries().at(i);
                                         return entry.created_at + entry.login + entry.action;
                                     },
                                     [source](int i) { return journal_entry(source->entries().at(i)); }},
                                    PaintedCards::Look::Bubble),
                   "LoginJournalList");
    // Nothing to press on an entry: the keyboard goes from the page buttons past the list.
    j.rows->setFocusPolicy(Qt::NoFocus);
    column->addWidget(j.rows);
    j.newer = named(UIKit::button(QStringLiteral("← Новее")), "LoginJournalPrev");
    j.older = named(UIKit::button(QStringLiteral("Старее →")), "LoginJournalNext");
    j.newer->setEnabled(false);
    j.older->setEnabled(false);
    column->addWidget(button_row(j.newer, j.older));
    return j;
}

CardSketch journal_entry(const LoginAuditEntry &entry)
{
    CardSketch sketch;
    const SecurityRules::Chip chip = SecurityRules::result_chip(entry.result);
    sketch.text_with_chip(SecurityRules::format_time(entry.created_at), chip.text, tone_color(chip.tone));
    QString meta = SecurityRules::action_title(entry.action);
    // With the login teacher1 the line is the action title, a dot and teacher1; with an empty
    // login it is the title alone, without a dangling dot.
    if (!entry.login.isEmpty())
        meta += QStringLiteral(" · ") + entry.login;
    sketch.text(meta, UIKit::MUTED, UIKit::CAPTION_FONT_SIZE);
    const QString address = entry.ip.isEmpty() ? QStringLiteral("IP неизвестен") : entry.ip;
    sketch.text(address + QStringLiteral(" · ") + SecurityRules::device_text(entry.user_agent), UIKit::MUTED, 12);
    return sketch;
}

// The first part suits any change, such as loading or an error. With `rows` false the list and the
// empty notice keep their last state, so a new page has to come with true.
void render(JournalCard &card, const LoginJournalModel &model, bool rows)
{
    card.caption->setText(model.caption());
    card.error->setText(model.error_text());
    card.error->setVisible(!model.error_text().isEmpty());
    card.refresh->setEnabled(model.can_refresh());
    card.newer->setEnabled(model.can_go_newer());
    card.older->setEnabled(model.can_go_older());
    if (!rows)
        return;
    card.empty->setVisible(model.entries().isEmpty());
    card.rows->setVisible(!model.entries().isEmpty());
    // Replacing the model's entries does not by itself notify the list here, so it is told to
    // start over once the new page is in place.
    card.rows->reset();
}

} // namespace SecurityView
