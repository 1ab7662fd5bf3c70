#pragma once

#include "maintenance/maintenance_schedule_rules.h"
#include "schedule/slot_cache.h"
#include "services/api_call.h"
// ApiRoute holds the client through a QPointer, which needs the whole type.
#include "services/api_client.h"
#include "ui/layer_host.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;
class KitButton;
class QLabel;
class QVBoxLayout;

// The read-only plan of the user's lessons for the next 30 days, on drawing layer 195 under the
// maintenance overlay. It shows what the slot cache holds at once, then asks the server; when
// the server cannot be reached it keeps the saved lessons and marks them as offline data. It
// never writes to the cache and offers no action on a lesson. Fixed dark palette, as the
// overlay's. Its owner decides when it is shown and may repeat show_screen every second.
class MaintenanceSchedule : public Layer {
    Q_OBJECT
public:
    static constexpr int LAYER = LayerHost::MAINTENANCE_PLAN;
    static constexpr const char *NAME = "MaintenanceSchedule";
    static constexpr int RANGE_DAYS = MaintenanceScheduleRules::RANGE_DAYS;
    static constexpr int DAYS_AHEAD = MaintenanceScheduleRules::DAYS_AHEAD;

    static inline const QString TITLE_TEXT = QStringLiteral("Расписание занятий · только просмотр");
    static inline const QString SUBTITLE_TEXT = QStringLiteral("Ближайшие 30 дней · только чтение");
    static inline const QString BACK_TEXT = QStringLiteral("Назад");
    static inline const QString OFFLINE_TEXT = QStringLiteral("офлайн-данные");
    static inline const QString LOADING_TEXT = QStringLiteral("Загрузка расписания…");
    static inline const QString EMPTY_TEXT = QStringLiteral("Занятий на ближайшие 30 дней нет");
    static inline const QString EMPTY_HINT_TEXT = QStringLiteral("Как только появятся записи, они будут здесь");
    static inline const QString GUEST_TEXT = QStringLiteral("Войдите, чтобы посмотреть расписание занятий");
    static inline const QString GUEST_HINT_TEXT =
        QStringLiteral("Во время технических работ расписание доступно только для чтения");
    static inline const QString LOGIN_TEXT = QStringLiteral("Войти");

    static inline const QColor BG_COLOR{0x05, 0x07, 0x0C};
    static inline const QColor CARD_COLOR{0x10, 0x15, 0x2A};
    static inline const QColor CARD_BORDER_COLOR{0x26, 0x30, 0x4F};
    static inline const QColor ROW_COLOR{0x0D, 0x12, 0x22};
    static inline const QColor ROW_BORDER_COLOR{0x22, 0x2B, 0x47};
    static inline const QColor TEXT_COLOR{0xF5, 0xF1, 0xEC};
    static inline const QColor MUTED_COLOR{0x9A, 0x96, 0x8F};
    static inline const QColor ACCENT_COLOR{0xFF, 0x6B, 0x00};
    static inline const QColor SUCCESS_COLOR{0x4C, 0xC3, 0x8A};
    static inline const QColor WARNING_COLOR{0xF5, 0xB9, 0x42};
    static inline const QColor ON_ACCENT_COLOR{0x0C, 0x0C, 0x0E};

    struct Context {
        // Today's local date.
        Clock &clock;
        // The server and its last health result; null: every request fails.
        ApiClient *api = nullptr;
        std::function<bool()> signed_in;
        std::function<QJsonObject()> user;
        std::function<QString()> role;
        // A handle on the app's slot cache, asked for once; empty: no cache.
        std::function<SlotCache()> slot_cache;
    };

    explicit MaintenanceSchedule(Context context, QWidget *parent = nullptr);

    // Does nothing until the plan is on a window's layer host; from hidden it starts a load.
    void show_screen();
    // Drops the load on its way.
    void hide_screen();
    QCoro::Task<> refresh_now();
    // Replaces the server: called with the method, the path, the query and an empty body.
    void set_api_hook(ApiHook hook) { route_.set_hook(std::move(hook)); }

    bool is_loading() const { return loading_; }
    bool is_offline() const { return offline_; }
    QString title_text() const;
    QString back_button_text() const;
    QString offline_text() const;
    bool offline_chip_visible() const;
    QStringList row_texts() const;
    QStringList status_texts() const;
    QStringList button_texts() const;
    int visible_lessons_count() const;
    int range_days() const { return RANGE_DAYS; }

    // Keeps the layer hidden until show_screen, even when the host shows it on attaching.
    void setVisible(bool visible) override;

signals:
    void back_requested();
    void login_requested();

protected:
    // The system back (Escape, Alt+Left, the Back key) is "Назад".
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    QCoro::Task<> load();
    void render();
    void clear_list();
    void show_card(QWidget *card);
    void show_loading();
    void show_guest();
    void update_chip();
    MaintenanceScheduleRules::Viewer viewer() const { return {role_, user_id_}; }
    QString today() const;

    Clock &clock_;
    std::function<bool()> signed_in_;
    std::function<QJsonObject()> user_;
    std::function<QString()> role_of_;
    std::function<SlotCache()> make_cache_;
    std::optional<SlotCache> cache_;
    ApiRoute route_;

    QJsonArray held_;
    bool loading_ = false;
    bool offline_ = false;
    bool signed_in_now_ = false;
    quint64 generation_ = 0;
    QString user_id_;
    QString role_;
    bool wanted_visible_ = false;

    QPointer<QLabel> title_;
    QPointer<KitButton> back_;
    QPointer<QWidget> chip_;
    QPointer<QLabel> chip_text_;
    QPointer<QWidget> list_;
    QVBoxLayout *list_column_ = nullptr;
};
