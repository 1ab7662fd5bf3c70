#include "staff/users_tab.h"

#include "app/navigator.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "staff/staff_records.h"
#include "staff/users_manage.h"
#include "ui/fit_row.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace StaffRecords;

namespace {

const QList<std::pair<QString, QString>> kChips{
    {STUDENTS, QStringLiteral("Ученики")}, {TEACHERS, QStringLiteral("Учителя")}, {ADMINS, QStringLiteral("Админы")}};

// The first button, depth first with children in order, whose caption is exactly `caption`.
QAbstractButton *find_button(QWidget *root, const QString &caption)
{
    for (QObject *child : root->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->text() == caption)
            return button;
        if (QAbstractButton *found = find_button(widget, caption))
            return found;
    }
    return nullptr;
}

} // namespace

UsersTab::UsersTab(UsersTabContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("UsersTab"));
    mode_ = STUDENTS;
    for (const auto &[mode, caption] : kChips) {
        if (_allowed(mode)) {
            mode_ = mode;
            break;
        }
    }
    auto *column = new QVBoxLayout(this);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(margin);

    const bool signed_in = context_.logged_in && context_.logged_in();
    KitPanel *header = UIKit::card();
    header->setObjectName(QStringLiteral("UsersHeader"));
    QLabel *title = UIKit::title(TITLE_TEXT);
    title->setWordWrap(true);
    // One long word: a step below the kit's title so it keeps to a phone's width at 130 %.
    title->setFont(UIKit::bold_font(20));
    header->column()->addWidget(title);
    const QString role = context_.role ? context_.role() : QString();
    QLabel *subtitle = UIKit::muted(!signed_in ? GUEST_HINT
                                        : role == QLatin1String("superadmin")
                                        ? QStringLiteral("Все пользователи: ученики, учителя и администраторы школ")
                                        : QStringLiteral("Ученики, учителя и администраторы вашей школы"),
                                    13);
    subtitle->setWordWrap(true);
    subtitle->setTextFormat(Qt::PlainText);
    header->column()->addWidget(subtitle);
    chips_ = new FitRow;
    chips_->setObjectName(QStringLiteral("UsersChips"));
    header->column()->addWidget(chips_);
    column->addWidget(header);
    UIKit::animate_in(header);

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("Content"));
    content_layout_ = new QVBoxLayout(content_);
    content_layout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content_, 1);

    _build_chips();
    if (signed_in)
        _embed();
    else
        _show_guest();
}

void UsersTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Config::scene_for_tab(QStringLiteral("users")), [](ScreenContext &screen) -> QWidget * {
        Session *session = &screen.services.session();
        ScreenContext inner = screen;
        UsersTabContext context{
            [session] { return session->is_logged_in(); },
            [session] { return session->role(); },
            [session] { return session->can_manage_users(); },
            [session] { return session->can_create_teachers(); },
            [session] { return session->can_create_admins(); },
            [inner]() mutable { return inner.navigator.registry().create(UsersManage::LAYOUT, inner); }};
        return new UsersTab(std::move(context));
    });
}

bool UsersTab::_allowed(const QString &mode) const
{
    if (mode == TEACHERS)
        return context_.can_create_teachers && context_.can_create_teachers();
    if (mode == ADMINS)
        return context_.can_create_admins && context_.can_create_admins();
    return context_.can_manage_users && context_.can_manage_users();
}

QStringList UsersTab::chip_modes() const
{
    QStringList modes;
    for (const auto &[mode, caption] : kChips) {
        if (_allowed(mode))
            modes.append(mode);
    }
    return modes;
}

void UsersTab::_build_chips()
{
    chips_->clear();
    for (const auto &[mode, caption] : kChips) {
        if (!_allowed(mode))
            continue;
        KitButton *chip = UIKit::button(caption, mode == mode_);
        chip->setObjectName(QStringLiteral("UsersChip_") + mode);
        chip->setMinimumHeight(UIKit::px(40));
        chips_->add(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, mode = mode] {
            if (mode == mode_)
                return;
            mode_ = mode;
            // Rebuilt after the press: the pressed chip is among those replaced.
            QTimer::singleShot(0, this, [this] { _build_chips(); });
            _apply_mode();
        });
    }
}

void UsersTab::_embed()
{
    if (manage_)
        return;
    QWidget *manager = context_.create_manager ? context_.create_manager() : nullptr;
    if (!manager) {
        UIKit::clear_content(content_);
        content_layout_->addWidget(UIKit::empty_state(
            QStringLiteral("!"), QStringLiteral("Модуль «Пользователи» недоступен"),
            QStringLiteral("Сцена %1 не найдена в этой сборке").arg(UsersManage::LAYOUT), UIKit::DANGER));
        return;
    }
    manager->setObjectName(QStringLiteral("UsersManage"));
    content_layout_->addWidget(manager);
    manage_ = manager;
    if (QAbstractButton *close = find_button(manager, QStringLiteral("✕")))
        close->hide();
    if (QAbstractButton *first_mode = find_button(manager, QStringLiteral("Ученики"))) {
        if (first_mode->parentWidget())
            first_mode->parentWidget()->hide();
    }
    if (auto *manage = qobject_cast<UsersManage *>(manager)) {
        // A manager that closes itself is replaced by a new one in the same mode.
        connect(manage, &UsersManage::closed, this, [this] {
            manage_.clear();
            QTimer::singleShot(0, this, &UsersTab::_embed);
        });
    }
    _apply_mode();
}

void UsersTab::_apply_mode()
{
    if (manage_)
        QMetaObject::invokeMethod(manage_, "setup", Q_ARG(QString, mode_));
}

void UsersTab::_show_guest()
{
    UIKit::clear_content(content_);
    chips_->hide();
    KitPanel *card = UIKit::card();
    card->column()->addWidget(
        UIKit::empty_state(QStringLiteral("i"), QStringLiteral("Требуется вход"), GUEST_HINT, UIKit::WARNING));
    KitButton *login = UIKit::button(QStringLiteral("Войти"), true);
    login->setObjectName(QStringLiteral("UsersLoginButton"));
    connect(login, &QAbstractButton::clicked, this, &UsersTab::open_login_requested);
    card->column()->addWidget(login);
    content_layout_->addWidget(card);
    content_layout_->addStretch(1);
}
