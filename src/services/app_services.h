#pragma once

#include "platform/data_folder.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

class AdsService;
class AndroidImmersive;
class ApiClient;
class AppLifecycle;
class ChatClient;
class ChatLocalStore;
class Clock;
class Config;
class ContentQueueFile;
class ContentSnapshotFile;
class Session;
class SettingsStore;
class ShotRunner;
class SlotCache;
class SlotStore;
class FirebaseBridge;
class NotificationRules;
class Notifier;
class PluginRegistry;
class SystemServices;
class TicketProgress;
class TokenHolder;
class TokenVault;

// Owns the app-wide services and creates them in their start order. The composition root
// makes one with create(); tests make a fresh one per test over a temporary data folder.
class AppServices : public QObject {
    Q_OBJECT
public:
    struct Options {
        DataFolder data = DataFolder::from_environment();
        // Platform pieces to use instead of the real ones; AppServices does not own them.
        Clock *clock = nullptr;
        SystemServices *system = nullptr;
        // Replaces Session as the API client's token holder (tests of the client alone).
        TokenHolder *tokens = nullptr;
        TokenVault *vault = nullptr;
        // Platform plugins to use instead of those this build registers.
        PluginRegistry *plugins = nullptr;
    };

    // Service name of the sign-in tokens in the system's credential store.
    static const QString VAULT_SERVICE;

    // Starts every service in order; Session has read its stored sign-in before the API
    // client starts and copies the access token.
    static QCoro::Task<std::unique_ptr<AppServices>> create(Options options);
    // The same in two steps, so that a window can show before the credential store (which may
    // take seconds) has answered: make() builds what needs no stored sign-in (the clock, the
    // platform, the config and settings, an unloaded Session); start() reads the sign-in and
    // starts the rest. Until ready() the API client and the services after it do not exist.
    static std::unique_ptr<AppServices> make(Options options);
    QCoro::Task<> start();
    bool ready() const { return ready_; }
    ~AppServices() override;

    const DataFolder &data() const { return data_; }
    Clock &clock() const { return *clock_; }
    SystemServices &system() const { return *system_; }
    TokenVault &vault() const { return *vault_; }
    Config &config() const { return *config_; }
    Session &session() const { return *session_; }
    AppLifecycle &lifecycle() const { return *lifecycle_; }
    SettingsStore &settings() const { return *settings_; }
    ApiClient &api() const { return *api_; }
    PluginRegistry &plugins() const { return *plugins_; }
    FirebaseBridge &firebase() const { return *firebase_; }
    Notifier &notifier() const { return *notifier_; }
    ChatClient &chat() const { return *chat_; }
    AdsService &ads() const { return *ads_; }
    // The immersive-mode keeper and the screenshot-plan runner, last in the start order.
    AndroidImmersive &immersive() const { return *immersive_; }
    ShotRunner &shot_runner() const { return *shot_runner_; }
    // The one store of content_cache.cfg and of content_queue.cfg: every content section's
    // ContentCache handle is made over these two, never over copies of its own.
    ContentSnapshotFile &content_snapshots() const { return *content_snapshots_; }
    ContentQueueFile &content_queue() const { return *content_queue_; }
    // The one store of slots_cache.cfg, and a new handle on it for each holder.
    SlotStore &slot_store() const { return *slot_store_; }
    SlotCache slot_cache() const;
    // The one progress state of tickets_progress.cfg, kept for the run; every TicketStore of
    // the app is made over it.
    const std::shared_ptr<TicketProgress> &ticket_progress() const { return ticket_progress_; }
    // The one store of chat_hidden.cfg, in the section of whoever is signed in at each call.
    ChatLocalStore &chat_hidden() const { return *chat_hidden_; }

signals:
    // Once, when start() has started every service.
    void became_ready();

private:
    explicit AppServices(Options options);
    // The services that need the restored sign-in.
    void _start_after_session(TokenHolder *tokens);

    DataFolder data_;
    TokenHolder *tokens_option_ = nullptr;
    bool starting_ = false;
    bool ready_ = false;
    std::unique_ptr<Clock> own_clock_;
    std::unique_ptr<SystemServices> own_system_;
    std::unique_ptr<TokenVault> own_vault_;
    Clock *clock_;
    SystemServices *system_;
    TokenVault *vault_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<AppLifecycle> lifecycle_;
    std::unique_ptr<SettingsStore> settings_;
    // Shared with the handles it makes; it still lives on the clock of this object, which
    // outlives every screen holding a handle.
    std::shared_ptr<SlotStore> slot_store_;
    std::shared_ptr<TicketProgress> ticket_progress_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<PluginRegistry> own_plugins_;
    PluginRegistry *plugins_;
    std::unique_ptr<FirebaseBridge> firebase_;
    std::unique_ptr<NotificationRules> notification_rules_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<ChatClient> chat_;
    std::unique_ptr<AdsService> ads_;
    std::unique_ptr<AndroidImmersive> immersive_;
    std::unique_ptr<ShotRunner> shot_runner_;
    std::unique_ptr<ContentSnapshotFile> content_snapshots_;
    std::unique_ptr<ContentQueueFile> content_queue_;
    std::unique_ptr<ChatLocalStore> chat_hidden_;
};
