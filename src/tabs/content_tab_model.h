#pragma once

#include "services/api_call.h"
#include "services/api_client.h"
#include "services/toast_sink.h"
#include "tabs/content_cache.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>

class ApiClient;
class Clock;

// What the content section's model needs of the app.
struct ContentModelContext {
    ApiClient &api; // the server's reachability and its reports; requests go through the route
    Clock &clock;
    std::function<ContentCache()> cache;
    std::function<bool()> logged_in;
    std::function<QJsonObject()> user;
    std::function<QString()> role;
    // Stands in for the server in tests; empty sends through the client.
    ApiHook hook = {};
};

// One change a form hands over: a material or a lesson, saved (created when `id` is empty and
// the form was not opened on an item) or deleted.
struct ContentChange {
    bool material = true;
    bool remove = false;
    bool editing = false; // the form was opened on an item
    QString id; // the item's trimmed id
    QJsonObject payload; // the form's payload (a save only)
};

// The state of one content section and everything it does without widgets: its two lists
// from the cache and the server, the guest and loading states, the status line, the changes
// of its forms sent or kept in the offline queue, and the replay of that queue. It reports
// every change through signals; the screen draws them.
class ContentTabModel : public QObject {
    Q_OBJECT
public:
    enum class ListMode { Normal, Placeholders, Offline };
    enum class SaveEnd {
        Saved, // the server took it
        Kept, // queued on the device for the replay
        Failed, // neither: `error` says why, the form keeps its data
        Gone, // the form or the section went away meanwhile
    };
    struct SaveResult {
        SaveEnd end = SaveEnd::Gone;
        QString error;
    };

    static inline const QString STATUS_LOADING = QStringLiteral("Загрузка материалов и расписания…");
    static inline const QString STATUS_OFFLINE = QStringLiteral("Нет связи — показаны сохранённые данные");
    static inline const QString STATUS_KEPT = QStringLiteral("Сохранено — изменения появятся при подключении");

    ContentTabModel(QString tab_key, QString peer_field, ContentModelContext context, QObject *parent = nullptr);

    // Whether the section is the one shown, and whether it is still in the screen tree; the
    // screen answers, the model asks after every wait. Both true until set.
    void set_presence(std::function<bool()> shown, std::function<bool()> present);

    const QString &tab_key() const { return tab_; }
    bool can_edit() const;
    bool logged_in() const { return context_.logged_in(); }
    bool is_student() const;
    bool online() const;
    QString peer_id() const { return peer_id_; }
    bool guest() const { return guest_; }
    bool loading() const { return loading_; }
    bool syncing() const { return syncing_; }
    const QJsonArray &materials() const { return materials_; }
    const QJsonArray &schedule() const { return schedule_; }
    const QString &materials_error() const { return materials_error_; }
    const QString &schedule_error() const { return schedule_error_; }
    ListMode list_mode() const { return mode_; }
    const QString &status_text() const { return status_; }
    bool status_spinner() const { return spinner_; }
    // The local wall clock, for the pre-filled times of a new lesson.
    QDateTime local_now() const;

    // The section's starts and triggers.
    void start();
    void became_visible();
    QCoro::Task<> refresh();
    QCoro::Task<> load();
    QCoro::Task<> sync_pending();
    // Guest state on or off, as the screen's sign-in button and the load decide it.
    void show_guest(bool guest);

    // A form's change: sent at once while the server is online, kept in the queue otherwise
    // or when the server may take it later. `still_open` tells, after the reply, whether the
    // form that sent it is still there to hear of it.
    QCoro::Task<SaveResult> save(ContentChange change, std::function<bool()> still_open);

signals:
    void lists_changed();
    void status_changed();
    void guest_changed();
    void busy_changed();
    void connection_changed();
    void toast(ToastKind kind, const QString &text);

private:
    void _on_health(bool online);
    void _bind_cache_owner();
    bool _render_from_cache();
    QCoro::Task<> _fetch_lists();
    void _set_status(const QString &text, bool spinner = false);
    void _set_loading(bool loading);
    void _set_lists(ListMode mode = ListMode::Normal);
    void _after_local_change();
    bool _has_pending();
    bool _shown() const { return shown_ ? shown_() : true; }
    bool _present() const { return present_ ? present_() : true; }
    ContentWritten<bool> _keep(const ContentChange &change);

    QString tab_;
    QString peer_field_;
    ContentModelContext context_;
    ApiRoute route_;
    ContentCache cache_;
    std::function<bool()> shown_;
    std::function<bool()> present_;
    QJsonArray materials_;
    QJsonArray schedule_;
    QString materials_error_;
    QString schedule_error_;
    ListMode mode_ = ListMode::Normal;
    QString peer_id_;
    QString status_;
    bool spinner_ = false;
    bool loading_ = false;
    bool syncing_ = false;
    bool guest_ = false;
    int load_generation_ = 0;
};
