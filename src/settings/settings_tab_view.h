#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class KitButton;
class KitLineEdit;
class KitOptionButton;
class KitPanel;
class KitSwitch;
class QButtonGroup;
class QGridLayout;
class QResizeEvent;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Toggle segments two to a row where each label's longest word fits half the width, else one to
// a row: on a phone at the larger sizes a word cut short reads as another word.
class SegmentGrid : public QWidget {
public:
    static constexpr int COLUMNS = 2;

    explicit SegmentGrid(QList<KitButton *> buttons, QWidget *parent = nullptr);
    int columns() const { return columns_; }
    // The columns that fit a width.
    int columns_for(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place(int columns);

    QList<KitButton *> buttons_;
    QGridLayout *grid_ = nullptr;
    int columns_ = 0;
};

// The settings section's widget tree: the header over a scroll area of cards, each card in
// the kit's look and named as the shell and the tests look it up. It holds no state and no
// handlers; the screen wires it and fills it.
class SettingsTabView {
public:
    // with_security: the security card is there (decided once, when the section is built).
    SettingsTabView(QWidget *root, bool with_security);

    QWidget *background = nullptr;
    KitPanel *header = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;

    // Scale.
    QButtonGroup *scale_group = nullptr;
    QList<KitButton *> scale_buttons;
    QLabel *scale_preview = nullptr;
    QLabel *scale_caption = nullptr;

    // Appearance.
    QButtonGroup *theme_group = nullptr;
    QList<KitButton *> theme_buttons;
    QLabel *theme_caption = nullptr;
    KitSwitch *vibration_switch = nullptr;

    // Notifications, by kind key, and quiet hours.
    QHash<QString, KitSwitch *> notification_switches;
    KitSwitch *quiet_switch = nullptr;
    KitOptionButton *quiet_from = nullptr;
    KitOptionButton *quiet_to = nullptr;
    QLabel *quiet_hint = nullptr;

    KitSwitch *maintenance_switch = nullptr;

    // PIN.
    QLabel *pin_status = nullptr;
    KitLineEdit *pin_current = nullptr;
    KitLineEdit *pin_new = nullptr;
    KitLineEdit *pin_repeat = nullptr;
    KitButton *pin_save = nullptr;
    KitButton *pin_disable = nullptr;
    QLabel *pin_error = nullptr;

    // Security (null without the card).
    KitButton *security_two_factor = nullptr;
    KitButton *security_journal = nullptr;

    // About.
    QLabel *about_version = nullptr;
    QLabel *about_server = nullptr;
    KitButton *diagnostics_button = nullptr;
    KitButton *authors_button = nullptr;
    KitButton *reset_cache_button = nullptr;

    // Onboarding.
    KitButton *onboarding_button = nullptr;
    KitButton *help_button = nullptr;

    // Account.
    QLabel *account_caption = nullptr;
    KitButton *logout_button = nullptr;

    // Shared small pieces, for the diagnostics panel as well.
    static QLabel *wrapped(QLabel *label, const QString &name = {});
    static KitPanel *card(const char *name, const QString &heading, const QString &subtitle, QVBoxLayout **column);
    // A row of a title, a muted hint under it, and the switch at the end.
    static QWidget *switch_row(const QString &title, const QString &hint, KitSwitch **out,
                               const QString &row_name = {});

private:
    void _build_scale(QVBoxLayout *cards);
    void _build_appearance(QVBoxLayout *cards);
    void _build_notifications(QVBoxLayout *cards);
    void _build_maintenance(QVBoxLayout *cards);
    void _build_pin(QVBoxLayout *cards);
    void _build_security(QVBoxLayout *cards);
    void _build_about(QVBoxLayout *cards);
    void _build_onboarding(QVBoxLayout *cards);
    void _build_account(QVBoxLayout *cards);
};
