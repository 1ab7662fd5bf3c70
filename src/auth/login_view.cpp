/*
 * Builds the sign-in screen's widgets in one constructor and offers a few setters that change
 * their look. The constructor runs from top to bottom of the page: mode row, the three mode cards,
 * guest and server buttons, server card, offline card and status line, all in one scrolled column.
 * No signals are connected and no mode is chosen here; that is left to the owner, which works
 * through the public pointers. Those pointers do not own anything: the widgets belong to the root
 * widget through Qt's parent tree and must not be used once it is gone.
 */
#include "auth/login_view.h"

#include "auth/login_rules.h"
#include "ui/kit_widgets.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property on the status label that tells an error from a neutral message, so
// the state can be read without comparing colours.
const char *const kErrorProperty = "status_error";

// These texts are shared by the constructor and set_totp_face(), which swaps them in pairs: hint,
// placeholder and the caption of the link to the other face.
const QString kAppCodeHint =
    QStringLiteral("Введите 6-значный код из приложения (Google Authenticator, Aegis, 1Password).");
const QString kRecoveryHint = QStringLiteral("Введите один из кодов восстановления, сохранённых при включении 2FA.");
const QString kAppCodePlaceholder = QStringLiteral("Например, 123456");
const QString kRecoveryPlaceholder = QStringLiteral("Например, ABCDE-FGHIJ");
const QString kToRecovery = QStringLiteral("Использовать код восстановления");
const QString kToAppCode = QStringLiteral("Ввести код из приложения");

// WindowText is the palette role a QLabel draws its text with. The widget's own palette is copied
// and changed in that one role, so its other colours stay.
void set_text_color(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel *heading(const QString &text, const QColor &color = UIKit::TEXT)
{
    QLabel *label = UIKit::wrapped(text, 18, true);
    set_text_color(label, color);
    return label;
}

// Flat, left-aligned, in the info accent (the kit's link look).
QPushButton *link_button(const QString &text)
{
    QPushButton *button = UIKit::link_button(text);
    button->setFont(UIKit::font(UIKit::CAPTION_FONT_SIZE));
    return button;
}

// Checkable is what lets the exclusive button group keep one of them pressed. The horizontal
// policy lets them share the row's width while the height stays fixed.
QPushButton *toggle(const QString &text)
{
    QPushButton *button = UIKit::button(text);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Makes a panel and hands its column back through layout, which must not be null. An empty style
// means the kit's standard card. The panel has no parent from here, so the caller has to add it to
// a layout that gives it one.
KitPanel *card(QVBoxLayout **layout, StyleRef style = {})
{
    KitPanel *panel = style ? new KitPanel(std::move(style)) : UIKit::card();
    *layout = panel->column();
    (*layout)->setSpacing(UIKit::px(10));
    return panel;
}

// Returns the widget with its own type, so a creation call can be wrapped in place and still be
// assigned to a typed member. The names are what findChild() looks widgets up by, so renaming one
// breaks such lookups.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The root must not have a layout yet, as a widget can hold only one.
LoginView::LoginView(QWidget *root, const QString &app_title, const QStringList &preset_titles)
{
    auto *root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);

    scroll = named(UIKit::scroll(), "LoginScroll");
    scroll->setParent(root);
    // Makes the content follow the viewport's width, so that the wrapped labels break their lines
    // instead of widening the page.
    scroll->setWidgetResizable(true);
    root_layout->addWidget(scroll);

    content = named(new QWidget, "LoginContent");
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    const int margin = UIKit::px(16);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UIKit::px(12));

    column->addWidget(named(UIKit::wrap(UIKit::title(app_title)), "LoginTitle"));
    column->addWidget(named(UIKit::wrapped_muted(QStringLiteral("Вход в личный кабинет автошколы")), "LoginSubtitle"));

    // Mode row: three toggles of equal width, one pressed at a time.
    auto *mode_row = new QHBoxLayout;
    mode_row->setSpacing(UIKit::px(8));
    // A button group is no widget and no layout takes it over, so the root is given as its parent
    // to free it.
    mode_group = new QButtonGroup(root);
    mode_group->setExclusive(true);
    const char *mode_names[3] = {"ModePasswordButton", "ModeOtpButton", "ModeQrButton"};
    const QString mode_texts[3] = {QStringLiteral("Пароль"), QStringLiteral("Код"), QStringLiteral("QR")};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = named(toggle(mode_texts[i]), mode_names[i]);
        // The ids 0, 1 and 2 equal LoginScreen's MODE_PASSWORD, MODE_OTP and MODE_QR, as does the
        // index into mode_buttons. Changing the order here means changing those constants too. No
        // button is checked yet.
        mode_group->addButton(b, i);
        mode_row->addWidget(b, 1);
        mode_buttons[i] = b;
    }
    column->addLayout(mode_row);

    // Password card with the second-factor box under its button.
    QVBoxLayout *pl = nullptr;
    password_card = named(card(&pl), "PasswordCard");
    pl->addWidget(heading(QStringLiteral("Логин и пароль")));
    login_edit = named(UIKit::line_edit(QStringLiteral("Логин")), "LoginEdit");
    password_edit = named(UIKit::line_edit(QStringLiteral("Пароль"), true), "PasswordEdit");
    login_button = named(UIKit::button(QStringLiteral("Войти"), true), "LoginButton");
    pl->addWidget(login_edit);
    pl->addWidget(password_edit);
    pl->addWidget(login_button);

    // The box lies inside the password card, so hiding that card hides it as well. It is a plain
    // widget with zero margins, so its fields line up with the login and password fields above.
    totp_box = named(new QWidget, "TotpBox");
    auto *tl = new QVBoxLayout(totp_box);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(UIKit::px(10));
    tl->addWidget(UIKit::divider());
    totp_heading = named(heading(QStringLiteral("Код из приложения-аутентификатора")), "TotpHeading");
    totp_hint = named(UIKit::wrapped_muted(kAppCodeHint), "TotpHint");
    totp_edit = named(UIKit::line_edit(kAppCodePlaceholder), "TotpCodeEdit");
    totp_confirm = named(UIKit::button(QStringLiteral("Подтвердить"), true), "TotpConfirmButton");
    totp_recovery_toggle = named(link_button(kToRecovery), "TotpRecoveryToggle");
    totp_cancel = named(link_button(QStringLiteral("Изменить логин или пароль")), "TotpCancelButton");
    tl->addWidget(totp_heading);
    tl->addWidget(totp_hint);
    tl->addWidget(totp_edit);
    tl->addWidget(totp_confirm);
    tl->addWidget(totp_recovery_toggle, 0, Qt::AlignLeft);
    tl->addWidget(totp_cancel, 0, Qt::AlignLeft);
    // An explicit hide() survives the parent being shown: the box stays closed when the password
    // card appears, until it is shown itself.
    totp_box->hide();
    pl->addWidget(totp_box);
    // None of the three mode cards is hidden here, so the owner has to show one and hide the other
    // two before the screen is first seen.
    column->addWidget(password_card);

    QVBoxLayout *ol = nullptr;
    otp_card = named(card(&ol), "OtpCard");
    ol->addWidget(heading(QStringLiteral("Одноразовый код")));
    ol->addWidget(UIKit::wrapped_muted(QStringLiteral("6 цифр — код выдаёт преподаватель или администратор")));
    otp_edit = named(UIKit::line_edit(QStringLiteral("Например, 123456")), "OtpCodeEdit");
    otp_edit->setMaxLength(LoginRules::OTP_FIELD_LENGTH);
    // The hint only suggests a digit keyboard to the input method; it does not reject letters
    // typed or pasted. The length limit above is enforced by the field.
    otp_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    otp_button = named(UIKit::button(QStringLiteral("Войти по коду"), true), "OtpLoginButton");
    ol->addWidget(otp_edit);
    ol->addWidget(otp_button);
    column->addWidget(otp_card);

    QVBoxLayout *ql = nullptr;
    qr_card = named(card(&ql), "QrCard");
    ql->addWidget(heading(QStringLiteral("Вход по QR-коду")));
    ql->addWidget(UIKit::wrapped_muted(
        QStringLiteral("Отсканируйте QR-код или введите код из него вручную. Код одноразовый и живёт 10 минут.")));
    // Unlike the one-time code, this field gets neither a length limit nor a digit hint.
    qr_edit = named(UIKit::line_edit(QStringLiteral("Код из QR-кода")), "QrCodeEdit");
    qr_button = named(UIKit::button(QStringLiteral("Войти по QR-коду"), true), "QrLoginButton");
    scan_button = named(UIKit::button(QStringLiteral("Сканировать камерой")), "QrScanButton");
    ql->addWidget(qr_edit);
    ql->addWidget(qr_button);
    ql->addWidget(scan_button);
    column->addWidget(qr_card);

    guest_button = named(UIKit::button(QStringLiteral("Продолжить как гость")), "GuestButton");
    server_toggle = named(UIKit::button(QStringLiteral("Настройки подключения")), "ServerToggle");
    column->addWidget(guest_button);
    column->addWidget(server_toggle);

    QVBoxLayout *sl = nullptr;
    server_card = named(card(&sl), "ServerCard");
    sl->addWidget(named(heading(QStringLiteral("Свой адрес")), "ServerHeading"));
    sl->addWidget(
        named(UIKit::wrapped_muted(QStringLiteral("Wi-Fi: введите IP компьютера (например 192.168.1.10:8000)")),
              "ServerHint"));
    preset_choice = named(UIKit::option_button(preset_titles), "ServerPresetChoice");
    sl->addWidget(preset_choice);
    address_edit = named(UIKit::line_edit(QStringLiteral("http://192.168.1.10:8000")), "ServerAddressEdit");
    address_edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect_button = named(UIKit::button(QStringLiteral("Подключиться"), true), "ConnectButton");
    // Starts empty; the address in use is filled in by the owner.
    current_address = named(UIKit::wrapped_muted(QString()), "CurrentAddress");
    first_run_hint =
        named(UIKit::wrapped(QStringLiteral("Первый запуск: адрес 127.0.0.1 работает, только если порт сервера "
                                            "проброшен с компьютера. В Wi-Fi сети введите IP компьютера и "
                                            "нажмите «Подключиться».")),
              "FirstRunHint");
    first_run_hint->setFont(UIKit::font(UIKit::CAPTION_FONT_SIZE));
    set_text_color(first_run_hint, UIKit::ACCENT_INFO);
    sl->addWidget(address_edit);
    sl->addWidget(connect_button);
    sl->addWidget(current_address);
    sl->addWidget(first_run_hint);
    // Starts closed, and like the offline card below it keeps that state until it is shown
    // explicitly.
    server_card->hide();
    column->addWidget(server_card);

    // On the alternate surface with a thin danger border.
    auto offline_style = std::make_shared<StyleBox>(*UIKit::_box(UIKit::SURFACE_ALT, 14, UIKit::RADIUS));
    offline_style->border_color = UIKit::DANGER;
    offline_style->border_width = 1;
    QVBoxLayout *fl = nullptr;
    offline_card = named(card(&fl, offline_style), "OfflineCard");
    // Overrides the spacing of 10 that card() has just set, bringing the lines of the list closer
    // together.
    fl->setSpacing(UIKit::px(6));
    fl->addWidget(
        named(heading(QStringLiteral("Сервер не отвечает. Как подключиться:"), UIKit::DANGER), "OfflineHeading"));
    fl->addWidget(UIKit::wrapped_muted(QStringLiteral("• Проверьте, что телефон и компьютер в одной сети Wi-Fi.")));
    fl->addWidget(UIKit::wrapped_muted(QStringLiteral("• Адрес компьютера можно ввести в «Настройки подключения».")));
    fl->addWidget(
        UIKit::wrapped_muted(QStringLiteral("• Войти гостем можно и без сервера — билеты ПДД работают офлайн.")));
    offline_card->hide();
    column->addWidget(offline_card);

    status = named(UIKit::wrapped_muted(QString()), "StatusLabel");
    // Set from the start, so that a reader gets a real false before the first set_status() call.
    status->setProperty(kErrorProperty, false);
    column->addWidget(status);
    // The stretch takes the spare height on a tall window and keeps the cards at the top at their
    // natural size.
    column->addStretch(1);

    // The scroll area takes ownership of the content here. The content's layout has to be in place
    // before this call, which QScrollArea requires for the widget to show.
    scroll->setWidget(content);
    // Gives the code field its first length limit and keyboard hint, which were not set when it
    // was created. It needs the second-factor widgets to exist, so it cannot move above them.
    set_totp_face(false);
}

// Changes only the look and limits of the box; which face is active has to be remembered by the
// caller. Clearing the field is also the caller's part.
void LoginView::set_totp_face(bool recovery)
{
    totp_hint->setText(recovery ? kRecoveryHint : kAppCodeHint);
    // QLineEdit cuts text longer than a new limit: "ABCDE-FGHIJ" fits the 16 of the recovery face,
    // but would be left as "ABCDE-" after switching to the 6 of the app code.
    totp_edit->setMaxLength(recovery ? LoginRules::RECOVERY_MAX_LENGTH : LoginRules::TOTP_LENGTH);
    totp_edit->setInputMethodHints(recovery ? Qt::ImhNone : Qt::ImhDigitsOnly);
    totp_edit->setPlaceholderText(recovery ? kRecoveryPlaceholder : kAppCodePlaceholder);
    totp_recovery_toggle->setText(recovery ? kToAppCode : kToRecovery);
}

// Text, property and colour change together, so the three never disagree as long as the label is
// changed through here. An empty text blanks the line.
void LoginView::set_status(const QString &text, bool is_error)
{
    status->setText(text);
    status->setProperty(kErrorProperty, is_error);
    set_text_color(status, is_error ? UIKit::DANGER : UIKit::MUTED);
}

void LoginView::set_invalid(QLineEdit *field, bool on)
{
    UIKit::invalid(field, on);
}

bool LoginView::is_invalid(const QLineEdit *field)
{
    return UIKit::is_invalid(field);
}
