#pragma once

#include "app/screen_registry.h"
#include "help/application_form_rules.h"
#include "help/application_form_view.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class ApiClient;
class KitOptionButton;
class KitPanel;

// What the application form needs of the app.
struct ApplicationFormContext {
    ApiClient &api;
    // The signed-in user's record for the prefill; an empty one for nobody.
    std::function<QJsonObject()> user;
    // True for a guest and for nobody signed in.
    std::function<bool()> guest;
};

// A full-window overlay in which a prospective student asks a school to call them back: bound
// to one school, or choosing one from the server's list. Checks the entries on the device,
// posts one application and shows its number and status. Its opener adds it as a child and
// removes it on `closed`; the form covers the opener by itself.
class ApplicationForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString LAYOUT = QStringLiteral("scenes/help/application_form");

    explicit ApplicationForm(ApplicationFormContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    // Binds the form to a school record ({} for none: then it offers the list) and shows the
    // form page afresh.
    Q_INVOKABLE void open_form(const QJsonObject &school = {});

    QString school_id() const { return school_id_; }
    QString school_name() const { return school_name_; }
    bool sending() const { return sending_; }

signals:
    void closed();
    void submitted(const QString &application_id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab and Shift+Tab go round the form's own controls, never to the section it covers.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *_new_page();
    void _show_form();
    void _show_success(const ApplicationFormRules::Accepted &accepted);
    QCoro::Task<> _load_schools_into_option();
    void _fill_school_option();
    void _choose_school(int index);
    QCoro::Task<> _on_submit_pressed();
    ApplicationFormRules::Entries _entries() const;
    QWidget *_control_of(ApplicationFormRules::Field field) const;
    void _mark_consent_caption(bool invalid);
    void _show_error(const QString &text);
    void _close();

    ApplicationFormContext context_;
    KitPanel *card_ = nullptr;
    QWidget *page_ = nullptr;
    ApplicationFormView::FormPage form_;
    QPointer<KitOptionButton> school_option_;
    QString school_id_;
    QString school_name_;
    QJsonArray schools_cache_;
    bool schools_loaded_ = false;
    bool schools_loading_ = false;
    bool sending_ = false;
    // Counts the pages built, so that a reply for a page since replaced is not shown.
    int page_generation_ = 0;
};
