#pragma once

#include "security/security_rules.h"

#include <QColor>
#include <QList>

class KitButton;
class KitLineEdit;
class KitPanel;
class LoginJournalModel;
class PaintedCards;
struct CardSketch;
struct LoginAuditEntry;
class QLabel;
class QrPicture;
class QScrollArea;
class QBoxLayout;
class QWidget;
class TwoFactorModel;

// The security screen's widgets, built from the kit, and how each card shows its model.
namespace SecurityView {

QColor tone_color(SecurityRules::Tone tone);

struct Frame {
    QWidget *header = nullptr;
    KitButton *back = nullptr;
    QScrollArea *scroll = nullptr; // null in the denied view
    QBoxLayout *column = nullptr; // the scrolling column of the allowed view
    KitButton *done = nullptr; // "Готово", or "Закрыть" in the denied view
};
// The allowed view: the header, a scrolling column for the cards and the footer button.
Frame build_allowed(QWidget *root);
// Everyone else: the header, the "Раздел недоступен" notice and "Закрыть"; no cards.
Frame build_denied(QWidget *root);

struct TwoFactorCard {
    KitPanel *card = nullptr;
    QLabel *status = nullptr;
    KitButton *enable = nullptr;
    KitButton *disable = nullptr;
    QWidget *setup = nullptr;
    QrPicture *qr = nullptr;
    QLabel *qr_hint = nullptr;
    KitLineEdit *secret = nullptr;
    KitButton *copy_secret = nullptr;
    KitLineEdit *link = nullptr;
    KitButton *copy_link = nullptr;
    KitLineEdit *code = nullptr;
    KitButton *confirm = nullptr;
    KitButton *setup_cancel = nullptr;
    QWidget *codes = nullptr;
    QLabel *codes_caption = nullptr;
    QBoxLayout *codes_list = nullptr;
    KitButton *copy_codes = nullptr;
    QWidget *disable_box = nullptr;
    KitLineEdit *disable_code = nullptr;
    KitButton *disable_confirm = nullptr;
    KitButton *disable_cancel = nullptr;
};
TwoFactorCard build_two_factor_card();
// Shows the model's state: which buttons and boxes stand, the status line, the codes.
void render(TwoFactorCard &card, const TwoFactorModel &model);
void show_codes(TwoFactorCard &card, const QStringList &codes);

struct JournalCard {
    KitPanel *card = nullptr;
    QLabel *caption = nullptr;
    KitButton *refresh = nullptr;
    QLabel *error = nullptr;
    QWidget *empty = nullptr; // "Пока нет записей"
    PaintedCards *rows = nullptr; // the page's entries, painted by one widget
    KitButton *newer = nullptr;
    KitButton *older = nullptr;
};
JournalCard build_journal_card(const LoginJournalModel &model);
// One entry of the journal: its time and result, the action and login, the address and device.
CardSketch journal_entry(const LoginAuditEntry &entry);
// The caption, the error line and the buttons; the rows only with `rows` (a page came).
void render(JournalCard &card, const LoginJournalModel &model, bool rows);

} // namespace SecurityView
