#pragma once

#include "app/screen_registry.h"
#include "staff/users_manage_model.h"

#include "staff/user_editor.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class KitButton;
class KitLineEdit;
class KitSpinner;
class PaintedCards;
struct CardSketch;
class QBoxLayout;
class QLabel;
class QScrollArea;
class ToastSink;

// What the users manager needs of the app.
struct UsersManageContext {
    StaffContext staff;
    ToastSink &toasts;
    // The login data screen, made over the manager; null when the build has none.
    std::function<QWidget *(QWidget *parent)> create_credentials_screen;
};

// The accounts of one kind as a numbered list: search, create and edit through the user
// editor, block and unblock, and sign-in data handed over on the login data screen.
class UsersManage : public QWidget {
    Q_OBJECT
public:
    static inline const QString LAYOUT = QStringLiteral("scenes/staff/users_manage");

    explicit UsersManage(UsersManageContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    Q_INVOKABLE void setup(const QString &mode) { model_->setup(mode); }

    UsersManageModel *model() const { return model_; }
    UserEditor *editor() const { return editor_; }
    QWidget *credentials_screen() const { return credentials_; }
    // The accounts' cards, painted by one widget.
    PaintedCards *rows() const { return rows_; }
    // The confirmation of a block or unblock, "Да" sends it.
    void ask_set_active(const QJsonObject &record);
    void open_editor(const QJsonObject &record);
    void open_credentials(const QJsonObject &credentials);

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _render_controls();
    void _render_list();
    CardSketch _card(int index) const;
    void _act(int index, const QString &action);
    void _close();

    UsersManageContext context_;
    UsersManageModel *model_;
    QHash<QString, KitButton *> mode_buttons_;
    KitButton *close_ = nullptr;
    KitLineEdit *search_ = nullptr;
    KitButton *find_ = nullptr;
    KitSpinner *spinner_ = nullptr;
    QLabel *status_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QBoxLayout *notes_ = nullptr; // what stands instead of the cards: loading, sign-in, failure, none
    PaintedCards *rows_ = nullptr;
    KitButton *create_ = nullptr;
    KitButton *refresh_ = nullptr;
    QPointer<UserEditor> editor_;
    QPointer<QWidget> credentials_;
    bool closing_ = false;
};
