/*
 * Builds the app's long-lived services in two stages and takes them down again. The constructor
 * makes what can exist before the stored sign-in is read: the platform pieces, the settings, an
 * unloaded Session and the file stores. start() waits for Session to load, then
 * _start_after_session() creates the API client and the services that depend on it, and wires them
 * together with references, raw pointers and signals. Those links own nothing, so the order of
 * creation and of destruction matters: a new service goes after what it refers to, and is freed
 * before it.
 */
#include "services/app_services.h"

#include "ads/ads_service.h"
#include "chat/chat_local_store.h"
#include "main/android_immersive.h"
#include "main/shot_runner.h"
#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/json_text.h"
#include "platform/plugin_registry.h"
#include "platform/system_services.h"
#include "platform/token_vault.h"
#include "schedule/ics_export.h"
#include "schedule/slot_cache.h"
#include "services/api_client.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "services/firebase_bridge.h"
#include "services/notifier.h"
#include "services/notifier_links.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "tabs/content_cache.h"
#include "tickets/ticket_progress.h"

#include <QPointer>

namespace {

// The notification categories and quiet hours as the settings file holds them.
class SettingsNotificationRules final : public NotificationRules {
public:
    explicit SettingsNotificationRules(const SettingsStore &settings) : settings_(settings) {}

    bool any_notifications_enabled() const override { return settings_.any_notifications_enabled(); }
    bool notification_allowed(const QString &kind, const QString &kind_type) const override
    {
        return settings_.notification_allowed(kind, kind_type);
    }
    bool toast_allowed(const QString &kind, const QString &kind_type) const override
    {
        return settings_.toast_allowed(kind, kind_type);
    }
    bool quiet_hours_active() const override { return settings_.quiet_hours_active(); }

private:
    // Held by reference, so each question gets the store's current answer and a changed setting
    // needs no new rules object. The store has to outlive this one.
    const SettingsStore &settings_;
};

} // namespace

const QString AppServices::VAULT_SERVICE = QStringLiteral("zorvel");

AppServices::AppServices(Options options)
    : QObject(nullptr), data_(std::move(options.data)), tokens_option_(options.tokens)
{
    // A run stopped between writing a file and putting it in place leaves the new copy beside
    // the old one; the old one is whole, the copy is of no use.
    data_.remove_stale_temporaries({IcsExport::ICS_DIR});
    // For each platform piece the caller supplied, the own_ pointer stays null and nothing is
    // created. The raw pointers set below point at whichever exists, and a supplied piece has to
    // outlive this object.
    if (!options.clock)
        own_clock_ = std::make_unique<SystemClock>();
    if (!options.system)
        own_system_ = std::make_unique<NativeSystemServices>();
    if (!options.vault)
        own_vault_ = std::make_unique<KeychainTokenVault>(VAULT_SERVICE);
    // Only a registry made here gets the platform's plugins; a supplied one is used with what it
    // already holds.
    if (!options.plugins) {
        own_plugins_ = std::make_unique<PluginRegistry>();
        register_platform_plugins(*own_plugins_);
    }
    clock_ = options.clock ? options.clock : own_clock_.get();
    system_ = options.system ? options.system : own_system_.get();
    vault_ = options.vault ? options.vault : own_vault_.get();
    plugins_ = options.plugins ? options.plugins : own_plugins_.get();

    lifecycle_ = std::make_unique<AppLifecycle>();
    lifecycle_->watch_application();
    // settings.cfg has one writer, the store; Config keeps the server's address through it.
    settings_ = std::make_unique<SettingsStore>(data_.file_path(Config::SETTINGS_FILE), *clock_);
    config_ = std::make_unique<Config>(*settings_, *system_);
    session_ = std::make_unique<Session>(data_, *vault_, *clock_);
    content_snapshots_ = std::make_unique<ContentSnapshotFile>(data_);
    content_queue_ = std::make_unique<ContentQueueFile>(data_, *clock_);
    slot_store_ = SlotStore::create(data_.file_path(SlotStore::FILE_NAME), *clock_);
    ticket_progress_ = TicketProgress::open(data_.file_path(TicketProgress::FILE_NAME), clock_);
    // Read on a worker meanwhile: the tickets section finds it read when first shown.
    ticket_progress_->read_ahead();
    // The id is looked up on every call and not taken now, since Session has not been loaded yet
    // and the user can change later.
    Session *session = session_.get();
    chat_hidden_ = std::make_unique<ChatLocalStore>(data_.file_path(ChatLocalStore::FILE_NAME), [session] {
        return json_text(session->user().value(QStringLiteral("id")), JsonText::AS_STORED).trimmed();
    });
}

SlotCache AppServices::slot_cache() const
{
    return SlotCache(slot_store_);
}

QCoro::Task<std::unique_ptr<AppServices>> AppServices::create(Options options)
{
    // The coroutine frame owns the object through this local, which keeps it alive while start()
    // waits.
    std::unique_ptr<AppServices> services = make(std::move(options));
    co_await services->start();
    co_return services;
}

std::unique_ptr<AppServices> AppServices::make(Options options)
{
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<AppServices>(new AppServices(std::move(options)));
}

QCoro::Task<> AppServices::start()
{
    // A second call returns at once, even while the first is still waiting for the sign-in. Its
    // end therefore does not mean the services exist; ready() and became_ready() tell that.
    if (starting_)
        co_return;
    starting_ = true;
    // The object may be destroyed while the load is pending. The QPointer lives in the coroutine
    // frame and turns null then, so it has to be tested before any member is touched.
    QPointer<AppServices> self(this);
    co_await session_->load();
    if (!self)
        co_return;
    _start_after_session(tokens_option_);
    // Set before the signal, so that a slot asking ready() gets true.
    ready_ = true;
    emit became_ready();
}

void AppServices::_start_after_session(TokenHolder *tokens)
{
    TokenHolder *holder = tokens ? tokens : session_.get();
    api_ = std::make_unique<ApiClient>(*config_, *clock_, holder);
    api_->watch_lifecycle(*lifecycle_);
    // Session and the client refer to each other. Session is needed first, to read the sign-in, so
    // it gets the client afterwards.
    session_->set_api(api_.get());

    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder);
    // The checks given to the chat, the notifier and the ads capture this raw pointer. It stays
    // valid for them because the destructor frees Session after all three.
    Session *session = session_.get();
    chat_->set_logged_in_check([session] { return session->is_logged_in(); });
    connect(session, &Session::logged_out, chat_.get(), &ChatClient::on_logged_out);
    session_->set_chat_link(chat_.get());

    firebase_ = std::make_unique<FirebaseBridge>(*plugins_, *system_);
    notifier_ = std::make_unique<Notifier>(*api_, *firebase_, *system_, *clock_);
    notification_rules_ = std::make_unique<SettingsNotificationRules>(*settings_);
    // The notifier gets a plain pointer, so the rules are freed only after it.
    notifier_->set_rules(notification_rules_.get());
    notifier_->set_sign_in(
        {[session] { return session->is_logged_in(); },
         [session] { return json_text(session->user().value(QStringLiteral("id")), JsonText::AS_STORED); }});
    notifier_->listen_to_session(session);
    notifier_->listen_to_chat(chat_.get());
    // With the notifier as receiver, Qt drops the connection when it is destroyed, while the
    // lifecycle lives on.
    connect(lifecycle_.get(), &AppLifecycle::resumed, notifier_.get(), &Notifier::on_foreground);
    session_->set_push_link(notifier_.get());

    ads_ = std::make_unique<AdsService>(*plugins_, *clock_, data_, [session] {
        return AdsRules::is_student(session->is_logged_in(), session->role());
    });
    ads_->make_shared();
    ads_->watch_lifecycle(*lifecycle_);
    ads_->start();

    immersive_ = std::make_unique<AndroidImmersive>(*system_, *clock_);
    immersive_->start();
    shot_runner_ = std::make_unique<ShotRunner>(data_, *clock_);
    shot_runner_->start();
}

AppServices::~AppServices()
{
    // Reverse of the start order.
    if (session_) {
        // Session outlives the chat, the notifier and the client, so its pointers to them are
        // cleared before they are freed. If start() never got that far, the links and the services
        // are still null and these steps change nothing.
        session_->set_chat_link(nullptr);
        session_->set_push_link(nullptr);
        session_->set_api(nullptr);
    }
    shot_runner_.reset();
    immersive_.reset();
    ads_.reset();
    notifier_.reset();
    notification_rules_.reset();
    firebase_.reset();
    chat_.reset();
    api_.reset();
    session_.reset();
    config_.reset(); // it keeps the address in the settings store
    settings_.reset();
    // Freed after the API client and the ads, which were set to watch it.
    lifecycle_.reset();
    content_queue_.reset();
    content_snapshots_.reset();
    // The members not reset here go after this body, among them the slot store, the ticket
    // progress and the platform pieces made here. The clock, the system services and the vault are
    // thus still there while the services above are freed.
    chat_hidden_.reset();
}
