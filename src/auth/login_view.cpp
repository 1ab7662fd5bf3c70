#include "auth/login_view.h"

#include "auth/login_rules.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const char *const kInvalidProperty = "login_invalid";
const char *const kErrorProperty = "status_error";

const QString kAppCodeHint =
    QStringLiteral("Введите 6-значный код из приложения (Google Authenticator, Aegis, 1Password).");
const QString kRecoveryHint = QStringLiteral("Введите один из кодов восстановления, сохранённых при включении 2FA.");
const QString kAppCodePlaceholder = QStringLiteral("Например, 123456");
const QString kRecoveryPlaceholder = QStringLiteral("Например, ABCDE-FGHIJ");
const QString kToRecovery = QStringLiteral("Использовать код восстановления");
const QString kToAppCode = QStringLiteral("Ввести код из приложения");

// A panel painted from a kit style record.
class StyledPanel : public QFrame {
public:
    StyledPanel(StyleRef style, QWidget *parent = nullptr) : QFrame(parent), style_(std::move(style))
    {
        const QMargins m = StylePaint::scaled(style_->content_margin, UIKit::scale_factor());
        setContentsMargins(m);
    }
    const StyleBox &style() const { return *style_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        StylePaint::paint(painter, QRectF(rect()), *style_, UIKit::scale_factor());
    }

private:
    StyleRef style_;
};

void set_text_color(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel *label(const QString &text, int size = UIKit::BODY_FONT_SIZE, const QColor &color = UIKit::TEXT)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(UIKit::font(size));
    set_text_color(l, color);
    return l;
}

QLabel *title(const QString &text)
{
    QLabel *l = label(text, UIKit::TITLE_FONT_SIZE);
    l->setFont(UIKit::bold_font(UIKit::TITLE_FONT_SIZE));
    return l;
}

QLabel *muted(const QString &text) { return label(text, UIKit::CAPTION_FONT_SIZE, UIKit::MUTED); }

QLabel *heading(const QString &text, const QColor &color = UIKit::TEXT)
{
    QLabel *l = label(text, 18, color);
    l->setFont(UIKit::bold_font(18));
    return l;
}

QPushButton *button(const QString &text, bool primary = false)
{
    auto *b = new QPushButton(text);
    b->setMinimumHeight(UIKit::px(UIKit::CONTROL_HEIGHT));
    b->setFont(primary ? UIKit::bold_font(UIKit::BODY_FONT_SIZE) : UIKit::font(UIKit::BODY_FONT_SIZE));
    QPalette palette = b->palette();
    palette.setColor(QPalette::Button, primary ? UIKit::ACCENT : UIKit::SURFACE_ALT);
    palette.setColor(QPalette::ButtonText, primary ? UIKit::ACCENT_TEXT : UIKit::TEXT);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, UIKit::MUTED);
    b->setPalette(palette);
    return b;
}

// Flat, left-aligned, in the info accent.
QPushButton *link_button(const QString &text)
{
    auto *b = new QPushButton(text);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(UIKit::font(UIKit::CAPTION_FONT_SIZE));
    QPalette palette = b->palette();
    palette.setColor(QPalette::ButtonText, UIKit::ACCENT_INFO);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, UIKit::MUTED);
    b->setPalette(palette);
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return b;
}

QLineEdit *line_edit(const QString &placeholder, bool secret = false)
{
    auto *e = new QLineEdit;
    e->setPlaceholderText(placeholder);
    e->setMinimumHeight(UIKit::px(UIKit::CONTROL_HEIGHT));
    e->setFont(UIKit::font(UIKit::BODY_FONT_SIZE));
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    QPalette palette = e->palette();
    palette.setColor(QPalette::Base, UIKit::SURFACE_ALT);
    palette.setColor(QPalette::Text, UIKit::TEXT);
    palette.setColor(QPalette::PlaceholderText, UIKit::MUTED);
    e->setPalette(palette);
    return e;
}

StyledPanel *card(QVBoxLayout **layout, StyleRef style = {})
{
    auto *panel = new StyledPanel(style ? style : UIKit::_card_box());
    *layout = new QVBoxLayout(panel);
    (*layout)->setSpacing(UIKit::px(10));
    return panel;
}

QWidget *divider()
{
    auto *line = new StyledPanel(UIKit::_flat_box(UIKit::BORDER, 0));
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

LoginView::LoginView(QWidget *root, const QString &app_title, const QStringList &preset_titles)
{
    auto *root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);

    scroll = named(new QScrollArea(root), "LoginScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root_layout->addWidget(scroll);

    content = named(new QWidget, "LoginContent");
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    const int margin = UIKit::px(16);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UIKit::px(12));

    column->addWidget(named(title(app_title), "LoginTitle"));
    column->addWidget(named(muted(QStringLiteral("Вход в личный кабинет автошколы")), "LoginSubtitle"));

    // Mode row: three toggles of equal width, one pressed at a time.
    auto *mode_row = new QHBoxLayout;
    mode_row->setSpacing(UIKit::px(8));
    mode_group = new QButtonGroup(root);
    mode_group->setExclusive(true);
    const char *mode_names[3] = {"ModePasswordButton", "ModeOtpButton", "ModeQrButton"};
    const QString mode_texts[3] = {QStringLiteral("Пароль"), QStringLiteral("Код"), QStringLiteral("QR")};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = named(button(mode_texts[i]), mode_names[i]);
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        mode_group->addButton(b, i);
        mode_row->addWidget(b, 1);
        mode_buttons[i] = b;
    }
    column->addLayout(mode_row);

    // Password card with the second-factor box under its button.
    QVBoxLayout *pl = nullptr;
    password_card = named(card(&pl), "PasswordCard");
    pl->addWidget(heading(QStringLiteral("Логин и пароль")));
    login_edit = named(line_edit(QStringLiteral("Логин")), "LoginEdit");
    password_edit = named(line_edit(QStringLiteral("Пароль"), true), "PasswordEdit");
    login_button = named(button(QStringLiteral("Войти"), true), "LoginButton");
    pl->addWidget(login_edit);
    pl->addWidget(password_edit);
    pl->addWidget(login_button);

    totp_box = named(new QWidget, "TotpBox");
    auto *tl = new QVBoxLayout(totp_box);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(UIKit::px(10));
    tl->addWidget(divider());
    totp_heading = named(heading(QStringLiteral("Код из приложения-аутентификатора")), "TotpHeading");
    totp_hint = named(muted(kAppCodeHint), "TotpHint");
    totp_edit = named(line_edit(kAppCodePlaceholder), "TotpCodeEdit");
    totp_confirm = named(button(QStringLiteral("Подтвердить"), true), "TotpConfirmButton");
    totp_recovery_toggle = named(link_button(kToRecovery), "TotpRecoveryToggle");
    totp_cancel = named(link_button(QStringLiteral("Изменить логин или пароль")), "TotpCancelButton");
    tl->addWidget(totp_heading);
    tl->addWidget(totp_hint);
    tl->addWidget(totp_edit);
    tl->addWidget(totp_confirm);
    tl->addWidget(totp_recovery_toggle, 0, Qt::AlignLeft);
    tl->addWidget(totp_cancel, 0, Qt::AlignLeft);
    totp_box->hide();
    pl->addWidget(totp_box);
    column->addWidget(password_card);

    QVBoxLayout *ol = nullptr;
    otp_card = named(card(&ol), "OtpCard");
    ol->addWidget(heading(QStringLiteral("Одноразовый код")));
    ol->addWidget(muted(QStringLiteral("6 цифр — код выдаёт преподаватель или администратор")));
    otp_edit = named(line_edit(QStringLiteral("Например, 123456")), "OtpCodeEdit");
    otp_edit->setMaxLength(LoginRules::OTP_FIELD_LENGTH);
    otp_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    otp_button = named(button(QStringLiteral("Войти по коду"), true), "OtpLoginButton");
    ol->addWidget(otp_edit);
    ol->addWidget(otp_button);
    column->addWidget(otp_card);

    QVBoxLayout *ql = nullptr;
    qr_card = named(card(&ql), "QrCard");
    ql->addWidget(heading(QStringLiteral("Вход по QR-коду")));
    ql->addWidget(muted(QStringLiteral(
        "Отсканируйте QR-код или введите код из него вручную. Код одноразовый и живёт 10 минут.")));
    qr_edit = named(line_edit(QStringLiteral("Код из QR-кода")), "QrCodeEdit");
    qr_button = named(button(QStringLiteral("Войти по QR-коду"), true), "QrLoginButton");
    scan_button = named(button(QStringLiteral("Сканировать камерой")), "QrScanButton");
    ql->addWidget(qr_edit);
    ql->addWidget(qr_button);
    ql->addWidget(scan_button);
    column->addWidget(qr_card);

    guest_button = named(button(QStringLiteral("Продолжить как гость")), "GuestButton");
    server_toggle = named(button(QStringLiteral("Настройки подключения")), "ServerToggle");
    column->addWidget(guest_button);
    column->addWidget(server_toggle);

    QVBoxLayout *sl = nullptr;
    server_card = named(card(&sl), "ServerCard");
    sl->addWidget(named(heading(QStringLiteral("Свой адрес")), "ServerHeading"));
    sl->addWidget(named(muted(QStringLiteral("Wi-Fi: введите IP компьютера (например 192.168.1.10:8000)")), "ServerHint"));
    auto *preset_row = new QHBoxLayout;
    preset_row->setSpacing(UIKit::px(8));
    preset_group = new QButtonGroup(root);
    preset_group->setExclusive(true);
    for (int i = 0; i < preset_titles.size(); ++i) {
        QPushButton *b = button(preset_titles.at(i));
        b->setObjectName(QStringLiteral("ServerPreset%1").arg(i));
        b->setCheckable(true);
        b->setFont(UIKit::font(UIKit::CAPTION_FONT_SIZE));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        preset_group->addButton(b, i);
        preset_row->addWidget(b, 1);
    }
    sl->addLayout(preset_row);
    address_edit = named(line_edit(QStringLiteral("http://192.168.1.10:8000")), "ServerAddressEdit");
    address_edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect_button = named(button(QStringLiteral("Подключиться"), true), "ConnectButton");
    current_address = named(muted(QString()), "CurrentAddress");
    first_run_hint = named(label(QStringLiteral("Первый запуск: адрес 127.0.0.1 работает, только если порт сервера "
                                                "проброшен с компьютера. В Wi-Fi сети введите IP компьютера и "
                                                "нажмите «Подключиться»."),
                                 UIKit::CAPTION_FONT_SIZE, UIKit::ACCENT_INFO),
                           "FirstRunHint");
    sl->addWidget(address_edit);
    sl->addWidget(connect_button);
    sl->addWidget(current_address);
    sl->addWidget(first_run_hint);
    server_card->hide();
    column->addWidget(server_card);

    // On the alternate surface with a thin danger border.
    auto offline_style = std::make_shared<StyleBox>(*UIKit::_box(UIKit::SURFACE_ALT, 14, UIKit::RADIUS));
    offline_style->border_color = UIKit::DANGER;
    offline_style->border_width = 1;
    QVBoxLayout *fl = nullptr;
    offline_card = named(card(&fl, offline_style), "OfflineCard");
    fl->setSpacing(UIKit::px(6));
    fl->addWidget(named(heading(QStringLiteral("Сервер не отвечает. Как подключиться:"), UIKit::DANGER), "OfflineHeading"));
    fl->addWidget(muted(QStringLiteral("• Проверьте, что телефон и компьютер в одной сети Wi-Fi.")));
    fl->addWidget(muted(QStringLiteral("• Адрес компьютера можно ввести в «Настройки подключения».")));
    fl->addWidget(muted(QStringLiteral("• Войти гостем можно и без сервера — билеты ПДД работают офлайн.")));
    offline_card->hide();
    column->addWidget(offline_card);

    status = named(muted(QString()), "StatusLabel");
    status->setProperty(kErrorProperty, false);
    column->addWidget(status);
    column->addStretch(1);

    scroll->setWidget(content);
    set_totp_face(false);
}

void LoginView::set_totp_face(bool recovery)
{
    totp_hint->setText(recovery ? kRecoveryHint : kAppCodeHint);
    totp_edit->setMaxLength(recovery ? LoginRules::RECOVERY_MAX_LENGTH : LoginRules::TOTP_LENGTH);
    totp_edit->setInputMethodHints(recovery ? Qt::ImhNone : Qt::ImhDigitsOnly);
    totp_edit->setPlaceholderText(recovery ? kRecoveryPlaceholder : kAppCodePlaceholder);
    totp_recovery_toggle->setText(recovery ? kToAppCode : kToRecovery);
}

void LoginView::set_status(const QString &text, bool is_error)
{
    status->setText(text);
    status->setProperty(kErrorProperty, is_error);
    set_text_color(status, is_error ? UIKit::DANGER : UIKit::MUTED);
}

void LoginView::set_invalid(QLineEdit *field, bool on)
{
    if (!field)
        return;
    field->setProperty(kInvalidProperty, on);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, on ? KitColor::mix(UIKit::SURFACE_ALT, UIKit::DANGER, 0.08) : UIKit::SURFACE_ALT);
    palette.setColor(QPalette::Text, on ? UIKit::DANGER : UIKit::TEXT);
    field->setPalette(palette);
}

bool LoginView::is_invalid(const QLineEdit *field)
{
    return field && field->property(kInvalidProperty).toBool();
}
