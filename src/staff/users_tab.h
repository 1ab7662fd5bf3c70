#pragma once

#include "app/screen_registry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class FitRow;
class QBoxLayout;
class QWidget;

// What the users section needs of the app.
struct UsersTabContext {
    std::function<bool()> logged_in;
    std::function<QString()> role;
    std::function<bool()> can_manage_users;
    std::function<bool()> can_create_teachers;
    std::function<bool()> can_create_admins;
    // A new users manager; null when the build has none.
    std::function<QWidget *()> create_manager;
};

// The users section: the users manager under chips for the kinds of account the signed-in
// user may manage, or a sign-in prompt for a guest. The manager does every request.
class UsersTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString TITLE_TEXT = QStringLiteral("Пользователи");
    static inline const QString GUEST_HINT = QStringLiteral("Управление пользователями доступно персоналу школы");

    explicit UsersTab(UsersTabContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    QString mode() const { return mode_; }
    QWidget *manager() const { return manage_; }
    QStringList chip_modes() const;

signals:
    void open_login_requested();

private:
    bool _allowed(const QString &mode) const;
    void _build_chips();
    void _embed();
    void _apply_mode();
    void _show_guest();

    UsersTabContext context_;
    QString mode_;
    FitRow *chips_ = nullptr;
    QWidget *content_ = nullptr;
    QBoxLayout *content_layout_ = nullptr;
    QPointer<QWidget> manage_;
};
