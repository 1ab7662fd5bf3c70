#pragma once

#include "schedule/schedule_panel.h"
#include "services/api_outcome.h"
#include "tabs/content_cache.h"
#include "tabs/content_tab_view.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class ApiClient;
class Clock;
class ContentApi;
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

// The screen behind the instructor and theory sections: one section's materials and lessons,
// shown from the content cache at once and then from the server, edited by staff through forms,
// kept in the offline queue while the server is out of reach and replayed when it is back.
class ContentTabBase : public QWidget {
    Q_OBJECT
public:
    enum class FormKind { None, Material, Lesson, DeleteMaterial, DeleteLesson };

    ContentTabBase(ContentSectionHooks hooks, ContentContext context, QWidget *parent = nullptr);
    ~ContentTabBase() override;

    const ContentSectionHooks &hooks() const { return hooks_; }
    bool can_edit_content() const;
    // `open`, `title`, `fields` (keys), `busy` and `error` of the open form.
    QVariantMap modal_state() const;

    bool loading() const { return loading_; }
    bool syncing() const { return syncing_; }
    QJsonArray materials() const { return materials_; }
    QJsonArray schedule() const { return schedule_; }
    QString peer_id() const { return peer_id_; }
    const ContentTabView::Frame &frame() const { return frame_; }
    SchedulePanel *schedule_panel() const { return panel_; }
    QWidget *modal() const { return modal_.layer; }
    // The open form's control of a field key; null when there is none.
    QWidget *modal_field(const QString &key) const { return modal_.fields.value(key); }
    QString status_text() const;

    // The refresh button and "Повторить"; refresh_now finishes with the load or replay it started.
    void refresh();
    QCoro::Task<> refresh_now();
    void open_schedule();
    void request_chat();
    void open_material_form(const QJsonObject &item = {});
    void open_lesson_form(const QJsonObject &item = {});
    void open_delete_material(const QJsonObject &item);
    void open_delete_lesson(const QJsonObject &item);
    void close_modal();
    // The open form's save (or delete) button; finishes when its change is settled.
    QCoro::Task<> submit_modal();
    QCoro::Task<> load_data();
    QCoro::Task<> sync_pending();

signals:
    void chat_requested(const QString &peer_id);
    void open_login_requested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class ListMode { Normal, Placeholders, Offline };

    void _on_health(bool online);
    void _on_became_visible();
    void _show_guest_state(bool guest);
    void _update_staff_row();
    void _update_offline_row();
    void _bind_cache_owner();
    bool _render_from_cache();
    QCoro::Task<> _fetch_lists();
    void _draw_lists(ListMode mode = ListMode::Normal);
    void _draw_list(bool materials, ListMode mode);
    void _set_status(const QString &text, bool spinner = false);
    void _open_link(const QString &url);
    void _after_local_change();
    bool _is_shown() const;
    bool _in_tree() const { return parentWidget() != nullptr; }
    bool _has_pending();

    struct Modal {
        QPointer<QWidget> layer;
        FormKind kind = FormKind::None;
        QString title;
        QString item_id;
        bool editing = false;
        QMap<QString, QWidget *> fields;
        QStringList keys; // in form order
        ContentTabView::FormFrame frame;
        bool busy = false;
        int serial = 0;
    };
    void _begin_modal(FormKind kind, const QString &title, const QString &save_text, const QJsonObject &item);
    void _add_field(const QString &key, QWidget *control);
    QMap<QString, QString> _field_texts() const;
    void _set_modal_busy(bool busy);
    void _set_modal_error(const QString &text);
    void _open_delete(FormKind kind, const QString &title, const QJsonObject &item, const QStringList &lines);
    void _show_modal(QWidget *focus);
    QCoro::Task<> _submit_save();
    QCoro::Task<> _submit_delete();
    // What a form's save or delete does besides the common path: the request it sends while
    // the server is online, how it is kept in the queue otherwise, and the success toast.
    struct FormChange {
        std::function<QCoro::Task<ApiOutcome>(ContentApi &)> send;
        std::function<void()> keep;
        QString done_text;
    };
    QCoro::Task<> _send_form_change(FormChange change);
    // Whether the form that sent a request is still the one open.
    bool _modal_is(int serial) const { return modal_.layer && modal_.serial == serial; }

    ContentSectionHooks hooks_;
    ContentContext context_;
    ContentCache cache_;
    ContentTabView::Frame frame_;
    QJsonArray materials_;
    QJsonArray schedule_;
    QString materials_error_;
    QString schedule_error_;
    QString peer_id_;
    bool loading_ = false;
    bool syncing_ = false;
    bool guest_ = false;
    int load_generation_ = 0;
    int modal_serial_ = 0;
    Modal modal_;
    QPointer<SchedulePanel> panel_;
};
