/*
 * Builds the diagnostics dialog and keeps its advert card in step with the settings model.
 * make_dialog() creates the frame, fill() replaces the body's content and hands back the card's
 * widgets, and refresh_ads() updates those widgets in place. Nothing is stored here between calls,
 * so the caller keeps the returned card and passes it to later refreshes.
 */
#include "settings/settings_diagnostics.h"

#include "settings/settings_tab_model.h"
#include "settings/settings_tab_rules.h"
#include "settings/settings_tab_view.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace SettingsDiagnostics {

namespace {

QWidget *detail_line(const SettingsRules::DetailLine &line)
{
    QWidget *block = UIKit::vbox(2);
    UIKit::box_layout(block)->addWidget(SettingsTabView::wrapped(UIKit::muted(line.caption, 13)));
    QLabel *value = SettingsTabView::wrapped(UIKit::label(UIKit::unbroken_addresses(line.value)));
    // Selectable with the mouse, so that an address can be copied out of the panel.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UIKit::box_layout(block)->addWidget(value);
    return block;
}

} // namespace

KitDialog *make_dialog(QWidget *host)
{
    auto *dialog = new KitDialog(host, QStringLiteral("Диагностика"));
    dialog->setObjectName(QStringLiteral("DiagnosticsDialog"));
    dialog->set_dismissible(true);
    dialog->add_button(QStringLiteral("Закрыть"), true, QStringLiteral("DiagnosticsCloseButton"));
    return dialog;
}

AdsCard fill(KitDialog *dialog, const SettingsModel &model)
{
    QWidget *body = dialog->body();
    // Repeated fills would otherwise stack their sections in the same column.
    UIKit::clear_content(body);
    QBoxLayout *column = UIKit::box_layout(body);
    column->addWidget(UIKit::section(QStringLiteral("Сервер")));
    for (const SettingsRules::DetailLine &line : model.server_lines())
        column->addWidget(detail_line(line));
    column->addWidget(UIKit::divider());

    QWidget *ads = UIKit::vbox(8);
    ads->setObjectName(QStringLiteral("AdsCard"));
    UIKit::box_layout(ads)->addWidget(
        UIKit::section(QStringLiteral("Реклама"), QStringLiteral("Показ рекламы поддерживает проект")));
    AdsCard card;
    card.status = SettingsTabView::wrapped(UIKit::muted(QString(), 13), QStringLiteral("AdsStatus"));
    auto *check = UIKit::button(QStringLiteral("Проверить рекламу"));
    check->setObjectName(QStringLiteral("AdsCheckButton"));
    check->set_word_wrap(true);
    check->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card.check = check;
    card.hint = SettingsTabView::wrapped(UIKit::muted(SettingsRules::ADS_STUDENT_HINT, 13), QStringLiteral("AdsHint"));
    UIKit::box_layout(ads)->addWidget(card.status);
    UIKit::box_layout(ads)->addWidget(check);
    UIKit::box_layout(ads)->addWidget(card.hint);
    column->addWidget(ads);
    // The status label is still empty at this point; its text comes from the same function that
    // serves later updates, so both follow one set of rules.
    refresh_ads(card, model);
    return card;
}

void refresh_ads(const AdsCard &card, const SettingsModel &model)
{
    if (card.status) {
        // Adverts missing from the build are shown in the danger colour; otherwise an empty status
        // text falls back to ADS_PRESENT. Both branches set the colour, because the label is
        // reused and would keep the previous one.
        if (!model.ads_available()) {
            card.status->setText(SettingsRules::ADS_NOT_BUILT);
            UIKit::set_text_color(card.status, UIKit::DANGER);
        } else {
            const QString text = model.ads_status_text();
            card.status->setText(text.isEmpty() ? SettingsRules::ADS_PRESENT : text);
            UIKit::set_text_color(card.status, UIKit::MUTED);
        }
    }
    if (card.check)
        card.check->setEnabled(model.ads_check_enabled());
    if (card.hint)
        card.hint->setVisible(model.ads_hint_visible());
}

} // namespace SettingsDiagnostics
