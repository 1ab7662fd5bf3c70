#pragma once

#include "app/screen_registry.h"
#include "schedule/schedule_export.h"
#include "services/api_call.h"
// ApiRoute holds the client through a QPointer, which needs the whole type.
#include "services/api_client.h"
#include "ui/kit_dialog.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class Clock;
class KitButton;
class QLabel;

class QScrollArea;
class ToastSink;

// What the home section needs of the app.
struct HomeContext {
    ApiClient &api;
    Clock &clock;
    ToastSink &toasts;
    ExportTarget target;
    std::function<bool()> logged_in;
    std::function<QJsonObject()> user;
    std::function<QString()> role;
};

// The signed-in user's dashboard: quick ways into the other sections, the nearest lessons,
// the latest materials, the unread chats, and the lessons saved as a text file.
class HomeTab : public QWidget {
    Q_OBJECT
public:
    explicit HomeTab(HomeContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    Q_INVOKABLE void on_section_shown();
    void refresh();
    // Takes the server's place for this section's reads; an empty hook restores the client.
    void set_api_hook(ApiHook hook) { route_.set_hook(std::move(hook)); }

    bool loading() const { return loading_; }
    int next_count() const { return next_count_; }
    QJsonArray last_slots() const { return last_slots_; }
    QJsonArray last_schedule() const { return last_schedule_; }
    KitDialog *material_view() const { return material_view_; }
    // The schedule download; finishes after its toast.
    QCoro::Task<> download_schedule();

signals:
    void open_tab_requested(const QString &tab_key);
    void open_login_requested();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _load();
    ApiQuery _slots_query(int days) const;
    void _show_guest();
    void _show_placeholders();
    void _draw_upcoming();
    void _draw_materials(const QJsonArray &materials);
    void _open_material(const QJsonObject &material);
    void _fit_material_view();
    void _set_status(const QString &text);
    bool _is_current_page() const;

    HomeContext context_;
    ApiRoute route_;
    QLabel *summary_ = nullptr;
    KitButton *refresh_ = nullptr;
    KitButton *download_ = nullptr;
    QLabel *status_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *upcoming_ = nullptr; // the card's column
    QWidget *materials_ = nullptr;
    bool loading_ = false;
    int generation_ = 0;
    int next_count_ = 0;
    QJsonArray last_slots_;
    QJsonArray last_schedule_;
    QPointer<KitDialog> material_view_;
};
