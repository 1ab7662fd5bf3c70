#pragma once

#include "schedule/schedule_panel.h"
#include "tabs/content_cache.h"
#include "tabs/content_tab_model.h"
#include "tabs/content_tab_view.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class ApiClient;
class Clock;
class ContentCardList;
class ContentForm;
struct ScreenContext;
class SystemServices;
class ToastSink;

// The seven texts that make a content section of the screen below.
struct ContentSectionHooks {
    QString tab_key;
    QString screen_title;
    QString screen_subtitle;
    QString chat_button_text;
    QString peer_field; // the student's user-record field naming the assigned teacher
    QString materials_section_subtitle;
    QString schedule_section_subtitle;
};

// What a content section needs of the app.
struct ContentContext {
    ApiClient &api;
    Clock &clock;
    ToastSink &toasts;
    SystemServices &system;
    std::function<ContentCache()> cache;
    std::function<bool()> logged_in;
    std::function<QJsonObject()> user;
    std::function<QString()> role;
    // The schedule panel laid over `host`; null when it cannot be made.
    std::function<SchedulePanel *(QWidget *host)> make_panel;

    static ContentContext of(ScreenContext &screen);
};

// The screen behind the instructor and theory sections. Its model holds the lists, the states
// and every request; the screen draws what the model reports, opens the forms and the schedule
// panel over itself and hands the forms' changes to the model.
class ContentTabBase : public QWidget {
    Q_OBJECT
public:
    ContentTabBase(ContentSectionHooks hooks, ContentContext context, QWidget *parent = nullptr);
    ~ContentTabBase() override;

    const ContentSectionHooks &hooks() const { return hooks_; }
    ContentTabModel *model() const { return model_; }
    bool can_edit_content() const { return model_->can_edit(); }
    // `open`, `title`, `fields` (keys), `busy` and `error` of the open form.
    QVariantMap modal_state() const;

    bool loading() const { return model_->loading(); }
    bool syncing() const { return model_->syncing(); }
    QJsonArray materials() const { return model_->materials(); }
    QJsonArray schedule() const { return model_->schedule(); }
    QString peer_id() const { return model_->peer_id(); }
    const ContentTabView::Frame &frame() const { return frame_; }
    SchedulePanel *schedule_panel() const { return panel_; }
    QWidget *modal() const;
    // The open form's control of a field key; null when there is none.
    QWidget *modal_field(const QString &key) const;
    QString status_text() const;

    // The refresh button and "Повторить"; refresh_now finishes with the load or replay it started.
    void refresh() { refresh_now(); }
    QCoro::Task<> refresh_now() { return model_->refresh(); }
    void open_schedule();
    void request_chat();
    void open_material_form(const QJsonObject &item = {});
    void open_lesson_form(const QJsonObject &item = {});
    void open_delete_material(const QJsonObject &item);
    void open_delete_lesson(const QJsonObject &item);
    void close_modal();
    // The open form's save (or delete) button; finishes when its change is settled.
    QCoro::Task<> submit_modal();
    QCoro::Task<> load_data() { return model_->load(); }
    QCoro::Task<> sync_pending() { return model_->sync_pending(); }

signals:
    void chat_requested(const QString &peer_id);
    void open_login_requested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _is_shown() const;
    void _show_guest();
    void _update_staff_row();
    void _show_status();
    void _draw_lists();
    void _draw_list(bool materials);
    void _on_row_action(bool materials, int row, int action);
    void _open_link(const QString &url);
    void _open_form(ContentForm *form);

    ContentSectionHooks hooks_;
    ContentContext context_;
    ContentTabModel *model_ = nullptr;
    ContentTabView::Frame frame_;
    QPointer<ContentForm> form_;
    QPointer<SchedulePanel> panel_;
};
