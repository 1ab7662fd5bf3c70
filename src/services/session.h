#pragma once

#include "platform/data_folder.h"
#include "platform/token_vault.h"
#include "services/api_outcome.h"
#include "services/token_holder.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class ApiClient;
class ChatLink;
class Clock;
class PushLink;

// What the three login calls and reload() return.
struct LoginResult {
    bool ok = false;
    QJsonObject user;
    QJsonObject redirect;
    ApiError error;

    static LoginResult failure(const QJsonObject &user, const ApiError &error);
};

// Who uses the app: nobody, a guest, or a signed-in user with tokens, a user record, a
// permissions record and at times a pending redirect. Performs the sign-in calls, guest
// entry, reload and sign-out, keeps the sign-in in session.cfg (tokens in the vault), and
// announces every change through login_changed, permissions_changed and logged_out.
class Session : public QObject, public TokenHolder {
    Q_OBJECT
public:
    static const QString SESSION_PATH;
    static const QString SECTION_TOKENS;
    static const QString SECTION_PROFILE;
    static const QString SECTION_PERMISSIONS;
    static const QStringList GUEST_TABS;
    // Names of the two vault entries, as older runs kept them; each data folder now keeps its
    // own pair, named after these with a short hash of the folder's absolute path.
    static const QString VAULT_ACCESS;
    static const QString VAULT_REFRESH;
    static QString vault_key(const QString &name, const QString &data_root);
    const QString &vault_access_key() const { return vault_access_; }
    const QString &vault_refresh_key() const { return vault_refresh_; }
    // How long start-up waits for the vault before it goes on as nobody signed in.
    static constexpr qint64 VAULT_LOAD_TIMEOUT_MS = 10000;

    Session(const DataFolder &data, TokenVault &vault, Clock &clock, QObject *parent = nullptr);
    ~Session() override;

    // Reads the stored sign-in; awaited once, before the API client starts.
    QCoro::Task<> load();

    // Wiring done by the composition root; null means "not wired".
    void set_api(ApiClient *api);
    void set_chat_link(ChatLink *chat) { chat_ = chat; }
    void set_push_link(PushLink *push) { push_ = push; }

    QCoro::Task<LoginResult> login_with_password(QString login, QString password, QString otp = {});
    QCoro::Task<LoginResult> login_with_otp(QString code, QString otp = {});
    QCoro::Task<LoginResult> login_with_qr(QString payload, QString otp = {});
    void login_as_guest();
    QCoro::Task<LoginResult> reload();
    QCoro::Task<> logout();
    void force_logout() override;
    void save_login(const QJsonObject &response, bool explicit_redirect = false);

    bool is_logged_in() const;
    bool is_guest() const { return !is_logged_in(); }
    QString role() const;
    QJsonObject user() const { return user_; }
    QJsonObject permissions() const { return permissions_; }
    QString token() const { return access_; }
    QString access_token() const override { return access_; }
    QString refresh_token() const override { return refresh_; }
    void set_tokens(const QString &access, const QString &refresh) override;

    QStringList tab_keys() const;
    bool can_chat() const;
    bool can_manage_users() const;
    bool can_create_teachers() const;
    bool can_create_admins() const;
    bool can_view_applications() const;

    void set_redirect(const QJsonObject &redirect, bool explicit_redirect = true);
    bool redirect_is_explicit() const;
    QJsonObject take_redirect(bool explicit_only = true);

    // Resolves once every vault write and removal asked for so far has been carried out.
    QCoro::Task<> vault_idle();
    // Whether the tokens of this run can be kept only in memory.
    bool tokens_in_memory_only() const { return vault_failed_; }

    static QJsonObject guest_profile();
    static QJsonObject guest_permissions();
    static QString _extract_qr_token(const QString &payload);

signals:
    void login_changed(const QJsonObject &user);
    void permissions_changed(const QJsonObject &permissions);
    void logged_out();
    void _vault_settled();

private:
    struct VaultWant {
        QString access;
        QString refresh;
        bool remove = false;
    };

    QCoro::Task<LoginResult> _post_login(QString path, QJsonObject body);
    LoginResult _finish_login(const ApiOutcome &outcome);
    void _clear_memory();
    void _save_to_disk();
    void _remove_from_disk();
    void _want_vault(VaultWant want);
    QCoro::Task<> _pump_vault();
    void _note_vault_failure(int code);
    bool _flag(const char *name) const;

    QString path_;
    QString vault_access_;
    QString vault_refresh_;
    TokenVault &vault_;
    Clock &clock_;
    QPointer<ApiClient> api_;
    ChatLink *chat_ = nullptr;
    PushLink *push_ = nullptr;

    QString access_;
    QString refresh_;
    QJsonObject user_;
    QJsonObject permissions_;
    QJsonObject redirect_;
    bool redirect_explicit_ = false;
    bool guest_ = false;
    // Changes at every sign-in, guest entry and sign-out, so that a reply to a call that
    // began under another sign-in is not applied to this one.
    quint64 epoch_ = 0;
    // Moves on at every login call, guest entry and sign-out: only the reply to the latest
    // attempt may sign anybody in.
    quint64 attempt_ = 0;

    std::optional<VaultWant> vault_pending_;
    bool vault_pumping_ = false;
    bool vault_failed_ = false;
};
