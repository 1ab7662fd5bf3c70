#pragma once

#include "staff/user_editor_model.h"

#include <QJsonObject>
#include <QWidget>

class KitButton;
class KitCheckBox;
class KitLineEdit;
class KitOptionButton;
class QLabel;
class ToastSink;

// The form laid over its opener to create a student, a teacher or an administrator, or to edit
// an account. It closes and frees itself after a success or "Отмена"; a failure keeps it open
// with everything typed.
class UserEditor : public QWidget {
    Q_OBJECT
public:
    UserEditor(StaffContext context, ToastSink &toasts, QWidget *parent = nullptr);

    Q_INVOKABLE void setup(const QString &mode);
    Q_INVOKABLE void open_edit(const QJsonObject &user);

    UserEditorModel *model() const { return model_; }
    EditorForm form() const;
    void submit();

signals:
    void created(const QJsonObject &credentials);
    void updated(const QJsonObject &user);
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _apply_mode();
    void _fill(const QJsonObject &user);
    void _show_status(const QString &text, bool error);
    void _close();

    UserEditorModel *model_;
    ToastSink &toasts_;
    bool closing_ = false;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    KitLineEdit *full_name_ = nullptr;
    QWidget *login_row_ = nullptr;
    KitLineEdit *login_ = nullptr;
    QWidget *password_row_ = nullptr;
    KitLineEdit *password_ = nullptr;
    KitLineEdit *phone_ = nullptr;
    QWidget *student_group_ = nullptr;
    KitLineEdit *group_ = nullptr;
    KitLineEdit *instructor_ = nullptr;
    KitLineEdit *theory_ = nullptr;
    QWidget *teacher_group_ = nullptr;
    KitOptionButton *kind_ = nullptr;
    QWidget *school_group_ = nullptr;
    KitLineEdit *school_ = nullptr;
    QWidget *state_group_ = nullptr;
    KitCheckBox *active_ = nullptr;
    QLabel *status_ = nullptr;
    KitButton *submit_ = nullptr;
    KitButton *cancel_ = nullptr;
};
