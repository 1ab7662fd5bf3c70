#pragma once

#include <QPointer>

class KitButton;
class KitDialog;
class QLabel;
class QWidget;
class SettingsModel;

// The diagnostics panel of the settings: the server's addresses, the last known health and the
// advert card, in a dialog with "Закрыть". Its content is made anew at every opening.
namespace SettingsDiagnostics {

// The advert card's widgets; each is gone once the panel closes.
struct AdsCard {
    QPointer<QLabel> status;
    QPointer<KitButton> check;
    QPointer<QLabel> hint;
};

KitDialog *make_dialog(QWidget *host);
// Empties the dialog's body and fills it from the model; returns the advert card in it.
AdsCard fill(KitDialog *dialog, const SettingsModel &model);
// Skips the widgets that no longer exist.
void refresh_ads(const AdsCard &card, const SettingsModel &model);

} // namespace SettingsDiagnostics
