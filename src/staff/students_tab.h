#pragma once

#include "app/screen_registry.h"
#include "staff/students_tab_model.h"
#include "staff/user_editor.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class KitButton;
class KitPanel;
class KitSpinner;
class PaintedCards;
struct CardSketch;
class QBoxLayout;
class QLabel;
class QScrollArea;
class ToastSink;

// What the students section needs of the app.
struct StudentsTabContext {
    StaffContext staff;
    std::function<QDate()> today; // the device's local date
    ToastSink &toasts;
    // The login data screen, made over the section; null when the build has none.
    std::function<QWidget *(QWidget *parent)> create_credentials_screen;
};

// The students section: the day's summary, the user's students with their phone, group and
// state, and the staff actions on each: block or unblock, delete, sign-in data, edit, create.
class StudentsTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString TITLE_TEXT = QStringLiteral("Ученики");

    explicit StudentsTab(StudentsTabContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    StudentsTabModel *model() const { return model_; }
    UserEditor *editor() const { return editor_; }
    QWidget *credentials_screen() const { return credentials_; }
    // The students' cards, painted by one widget.
    PaintedCards *rows() const { return rows_; }
    void ask_set_active(const QJsonObject &record);
    void ask_delete(const QJsonObject &record);
    void open_editor(const QJsonObject &record);
    void open_credentials(const QJsonObject &credentials);

signals:
    void slots_requested();
    void open_login_requested();

private:
    void _build();
    void _render_status();
    void _render_list();
    CardSketch _card(int index) const;
    void _act(int index, const QString &action);
    void _confirm_delete(const QJsonObject &record, bool hard);

    StudentsTabContext context_;
    StudentsTabModel *model_;
    KitPanel *summary_card_ = nullptr;
    QLabel *summary_ = nullptr;
    KitButton *refresh_ = nullptr;
    KitSpinner *spinner_ = nullptr;
    QLabel *status_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QBoxLayout *notes_ = nullptr; // what stands instead of the cards: loading, sign-in, failure, none
    PaintedCards *rows_ = nullptr;
    QPointer<UserEditor> editor_;
    QPointer<QWidget> credentials_;
};
