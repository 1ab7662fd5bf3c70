#pragma once

#include "app/screen_registry.h"
#include "help/help_tab_rules.h"
#include "help/help_tab_view.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class ApiClient;
class ApplicationForm;
class Clock;
class SystemServices;

// What the help section needs of the app.
struct HelpContext {
    ApiClient &api;
    SystemServices &system;
    Clock &clock;
    // The signed-in user's record; an empty one for nobody.
    std::function<QJsonObject()> user;
    // A new application form, or null when the app has none.
    std::function<ApplicationForm *()> create_form;
};

// The help section: the schools the server knows, one school's contacts with the memo of
// documents and advice, a call to the school, the application form, and a way to the tickets.
class HelpTab : public QWidget {
    Q_OBJECT
public:
    explicit HelpTab(HelpContext context, QWidget *parent = nullptr);

    // Puts the section under the help tab's layout path.
    static void register_screen(ScreenRegistry &registry);

    QJsonArray schools() const { return schools_; }
    bool loading() const { return loading_; }
    ApplicationForm *form() const { return form_; }

signals:
    void open_tickets_requested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> _load_schools();
    void _show_loading();
    void _show_list();
    void _show_list_error();
    void _show_school(const QJsonObject &record);
    void _back_to_list();
    void _on_call_pressed(const QString &phone);
    void _on_apply_pressed(const QJsonObject &record);
    void _close_form();
    void _set_status(const QString &text, bool error, bool loading);
    void _visibility_changed();
    bool _is_current_page() const;
    QString _own_school_id() const;

    HelpContext context_;
    HelpTabView::Frame frame_;
    QWidget *content_ = nullptr;
    QJsonArray schools_;
    // A school's page is shown, not the list: the back keys lead to the list.
    bool school_shown_ = false;
    QString school_shown_id_;
    bool loading_ = false;
    QPointer<ApplicationForm> form_;
    // "Подать заявку" of the page shown: the keyboard comes back to it when the form goes.
    QPointer<QWidget> apply_;
    HelpTabRules::TapTracker taps_;
};
