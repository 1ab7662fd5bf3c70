#include "services/session.h"

#include "platform/clock.h"
#include "platform/ini_store.h"
#include "platform/json_text.h"
#include "platform/next_signal.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session_links.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcSession, "zorvel.session")

const QString Session::SESSION_PATH = QStringLiteral("session.cfg");
const QString Session::SECTION_TOKENS = QStringLiteral("tokens");
const QString Session::SECTION_PROFILE = QStringLiteral("profile");
const QString Session::SECTION_PERMISSIONS = QStringLiteral("permissions");
const QStringList Session::GUEST_TABS = {QStringLiteral("tickets")};
const QString Session::VAULT_ACCESS = QStringLiteral("access_token");
const QString Session::VAULT_REFRESH = QStringLiteral("refresh_token");

namespace {

const QString kJsonKey = QStringLiteral("json");
const QString kLegacyAccess = QStringLiteral("access");
const QString kLegacyRefresh = QStringLiteral("refresh");

const QString kLoginPath = QStringLiteral("/auth/login");
const QString kOtpLoginPath = QStringLiteral("/auth/otp/login");
const QString kQrLoginPath = QStringLiteral("/auth/qr/login");
const QString kMePath = QStringLiteral("/auth/me");
const QString kLogoutPath = QStringLiteral("/auth/logout");

ApiError login_failed()
{
    return {QStringLiteral("SERVER_ERROR"), QStringLiteral("Не удалось войти")};
}
ApiError no_access_token()
{
    return {QStringLiteral("SERVER_ERROR"), QStringLiteral("Сервер не вернул токен доступа")};
}
ApiError empty_qr()
{
    return {QStringLiteral("QR_INVALID"), QStringLiteral("Пустой код из QR")};
}
ApiError no_session()
{
    return {QStringLiteral("UNAUTHORIZED"), QStringLiteral("Нет активной сессии")};
}
ApiError guest_entered()
{
    return {QStringLiteral("CANCELLED"), QStringLiteral("Вход отменён: выбран вход гостем")};
}
ApiError attempt_overtaken()
{
    return {QStringLiteral("CANCELLED"), QStringLiteral("Вход отменён")};
}
// A 2xx reply that is not the record asked for (a captive portal's page, a cut-off body): the
// client's text for a malformed reply.
ApiError bad_reply()
{
    return ApiErrors::network_down();
}

QString base64_of(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Strict decoding: a value with characters outside the alphabet or bad padding is broken,
// not "whatever decodes".
std::optional<QByteArray> from_base64(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QString record_text(const QJsonObject &record)
{
    return base64_of(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// A stored record; an absent or empty value is an empty record, anything that does not
// decode to a JSON object marks the file as damaged.
QJsonObject stored_record(const IniFile &file, const QString &section, bool *damaged)
{
    const QJsonValue value = file.value(section, kJsonKey);
    if (value.isUndefined() || (value.isString() && value.toString().isEmpty()))
        return {};
    const auto bytes = from_base64(value);
    QJsonParseError error;
    const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes, &error) : QJsonDocument();
    if (!bytes || error.error != QJsonParseError::NoError || !doc.isObject()) {
        *damaged = true;
        return {};
    }
    return doc.object();
}

QString stored_text(const IniFile &file, const QString &section, const QString &key)
{
    const auto bytes = from_base64(file.value(section, key));
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// A failed write keeps the sign-in of this run in memory; only the warning tells.
void save_file(const QString &path, const IniFile &file)
{
    const QFileDevice::FileError error = IniStore::save(path, file);
    if (error != QFileDevice::NoError)
        qCWarning(lcSession, "Не удалось сохранить сессию (код %d)", int(error));
}

QJsonObject with_otp(QJsonObject body, const QString &otp)
{
    const QString trimmed = otp.trimmed();
    if (!trimmed.isEmpty())
        body.insert(QStringLiteral("otp"), trimmed);
    return body;
}

// Settles once, either when the task ends or when the clock runs out.
class Deadline : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool by_task = false;
    void settle(bool task_first)
    {
        if (done)
            return;
        done = true;
        by_task = task_first;
        emit settled();
    }

signals:
    void settled();
};

QCoro::Task<> settle_after(QCoro::Task<> task, QPointer<Deadline> deadline)
{
    co_await std::move(task);
    if (deadline)
        deadline->settle(true);
}

// True when the task ended within the time; otherwise it runs on and its end is ignored.
QCoro::Task<bool> finishes_within(Clock &clock, QCoro::Task<> task, qint64 ms)
{
    auto deadline = std::make_unique<Deadline>();
    Deadline *d = deadline.get();
    ClockTimer *timer = clock.create_timer(d);
    timer->set_single_shot(true);
    QObject::connect(timer, &ClockTimer::timeout, d, [d] { d->settle(false); });
    timer->start(ms);
    settle_after(std::move(task), QPointer<Deadline>(d));
    if (!d->done)
        co_await next_signal(d, &Deadline::settled);
    co_return d->by_task;
}

struct StoredTokens {
    TokenVault::Result access;
    TokenVault::Result refresh;
};

QCoro::Task<> read_tokens(TokenVault *vault, QString access_key, QString refresh_key, std::shared_ptr<StoredTokens> out)
{
    QPointer<TokenVault> alive(vault);
    out->access = co_await vault->read(access_key);
    if (!alive || out->access.status == TokenVault::Status::Unavailable)
        co_return;
    out->refresh = co_await vault->read(refresh_key);
}

// Moves the tokens of an older run from the shared entry names to this folder's own.
QCoro::Task<> drop_older_entries(TokenVault *vault)
{
    QPointer<TokenVault> alive(vault);
    co_await vault->remove(Session::VAULT_ACCESS);
    if (alive)
        co_await vault->remove(Session::VAULT_REFRESH);
}

} // namespace

LoginResult LoginResult::failure(const QJsonObject &user, const ApiError &error)
{
    LoginResult result;
    result.user = user;
    result.error = error;
    return result;
}

Session::Session(const DataFolder &data, TokenVault &vault, Clock &clock, QObject *parent)
    : QObject(parent),
      path_(data.file_path(SESSION_PATH)),
      vault_access_(vault_key(VAULT_ACCESS, data.root())),
      vault_refresh_(vault_key(VAULT_REFRESH, data.root())),
      vault_(vault),
      clock_(clock)
{
}

QString Session::vault_key(const QString &name, const QString &data_root)
{
    // Two data folders on one desktop share one credential store.
    const QByteArray folder = QDir(data_root).absolutePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return name + QLatin1Char('.') + QString::fromLatin1(hash);
}

Session::~Session() = default;

void Session::set_api(ApiClient *api)
{
    api_ = api;
}

QJsonObject Session::guest_profile()
{
    return QJsonObject{
        {"id", "guest"},    {"role", "guest"}, {"fullName", QStringLiteral("Гость")}, {"login", ""}, {"schoolId", ""},
        {"schoolName", ""}, {"active", true},
    };
}

QJsonObject Session::guest_permissions()
{
    return QJsonObject{
        {"tabs", QJsonArray::fromStringList(GUEST_TABS)},
        {"canChat", false},
        {"canManageUsers", false},
        {"canManageSchool", false},
        {"canViewApplications", false},
        {"canCreateTeachers", false},
        {"canCreateAdmins", false},
    };
}

// ---- Loading ----

QCoro::Task<> Session::load()
{
    QPointer<Session> self(this);
    IniStore::ReadResult stored = IniStore::read(path_, IniStore::MAX_SETTINGS_BYTES);
    if (stored.state == IniStore::State::Unreadable || stored.state == IniStore::State::TooLarge) {
        qCWarning(lcSession, "Session: файл входа %s не читается — нужен новый вход", qUtf8Printable(path_));
        co_return;
    }
    if (stored.state != IniStore::State::Read)
        co_return;
    IniFile file = std::move(stored.file);

    bool damaged = false;
    const QJsonObject user = stored_record(file, SECTION_PROFILE, &damaged);
    const QJsonObject permissions = stored_record(file, SECTION_PERMISSIONS, &damaged);
    // One line, the path alone: the file may hold what must not reach the log.
    if (damaged || !stored.unreadable.isEmpty())
        qCWarning(lcSession, "Session: файл входа %s повреждён — нужен новый вход", qUtf8Printable(path_));

    QString access;
    QString refresh;
    bool migrate = false;
    const bool legacy = file.has_section(SECTION_TOKENS);
    if (legacy) {
        access = stored_text(file, SECTION_TOKENS, kLegacyAccess);
        refresh = stored_text(file, SECTION_TOKENS, kLegacyRefresh);
    } else if (!damaged && !user.isEmpty()) {
        auto tokens = std::make_shared<StoredTokens>();
        bool answered = co_await finishes_within(clock_, read_tokens(&vault_, vault_access_, vault_refresh_, tokens),
                                                 VAULT_LOAD_TIMEOUT_MS);
        if (!self)
            co_return;
        if (answered && tokens->access.status == TokenVault::Status::NotFound) {
            // An older run kept them under the names shared by every data folder.
            auto older = std::make_shared<StoredTokens>();
            answered = co_await finishes_within(clock_, read_tokens(&vault_, VAULT_ACCESS, VAULT_REFRESH, older),
                                                VAULT_LOAD_TIMEOUT_MS);
            if (!self)
                co_return;
            migrate = answered && older->access.status == TokenVault::Status::Ok;
            if (migrate || !answered || older->access.status == TokenVault::Status::Unavailable)
                tokens = older;
        }
        if (!answered) {
            _note_vault_failure(0);
        } else if (tokens->access.status == TokenVault::Status::Unavailable) {
            _note_vault_failure(tokens->access.code);
        } else if (tokens->refresh.status == TokenVault::Status::Unavailable) {
            _note_vault_failure(tokens->refresh.code);
        } else {
            access = tokens->access.value;
            refresh = tokens->refresh.value;
        }
    }

    const bool signed_in = !damaged && !access.isEmpty() && !user.isEmpty();
    if (signed_in) {
        access_ = access;
        refresh_ = refresh;
        user_ = user;
        permissions_ = permissions;
    }

    if (migrate && signed_in) {
        _want_vault(VaultWant{access, refresh, false});
        const bool moved = co_await finishes_within(clock_, vault_idle(), VAULT_LOAD_TIMEOUT_MS);
        if (!self)
            co_return;
        if (moved && !vault_failed_)
            co_await finishes_within(clock_, drop_older_entries(&vault_), VAULT_LOAD_TIMEOUT_MS);
        if (!self)
            co_return;
    }

    if (legacy) {
        // Tokens readable in a file are moved into the vault; when there is no sign-in to
        // keep they are only dropped. The section goes in every case.
        if (signed_in) {
            _want_vault(VaultWant{access, refresh, false});
            const bool stored_in_time = co_await finishes_within(clock_, vault_idle(), VAULT_LOAD_TIMEOUT_MS);
            if (!self)
                co_return;
            if (!stored_in_time)
                _note_vault_failure(0);
        }
        file.remove_section(SECTION_TOKENS);
        save_file(path_, file);
    }
}

// ---- Saving ----

void Session::_save_to_disk()
{
    IniFile file;
    file.set_value(SECTION_PROFILE, kJsonKey, record_text(user_));
    file.set_value(SECTION_PERMISSIONS, kJsonKey, record_text(permissions_));
    save_file(path_, file);
    _want_vault(VaultWant{access_, refresh_, false});
}

void Session::_remove_from_disk()
{
    QFile file(path_);
    if (file.exists() && !file.remove())
        qCWarning(lcSession, "Не удалось удалить сессию (код %d)", int(file.error()));
    _want_vault(VaultWant{{}, {}, true});
}

// The vault is written in the background, one operation at a time, and only the newest wish
// is carried out: a slow store never holds up a sign-in or a sign-out, and a write that was
// asked for before a removal can never land after it.
void Session::_want_vault(VaultWant want)
{
    vault_pending_ = std::move(want);
    if (!vault_pumping_)
        _pump_vault();
}

QCoro::Task<> Session::_pump_vault()
{
    QPointer<Session> self(this);
    vault_pumping_ = true;
    // A store that never answers (a locked keyring without a prompt) would otherwise say
    // nothing until the next start, when reading the tokens times out: the user learns now
    // that this sign-in lasts only until the app is closed.
    ClockTimer *silence = clock_.create_timer(this);
    silence->set_single_shot(true);
    connect(silence, &ClockTimer::timeout, this, [this] { _note_vault_failure(0); });
    while (vault_pending_) {
        const VaultWant want = *vault_pending_;
        vault_pending_.reset();
        silence->start(VAULT_LOAD_TIMEOUT_MS);
        TokenVault::Result first;
        TokenVault::Result second;
        if (want.remove) {
            first = co_await vault_.remove(vault_access_);
            if (!self)
                co_return;
            second = co_await vault_.remove(vault_refresh_);
        } else {
            first = co_await vault_.write(vault_access_, want.access);
            if (!self)
                co_return;
            second = co_await vault_.write(vault_refresh_, want.refresh);
        }
        if (!self)
            co_return;
        silence->stop();
        if (first.status != TokenVault::Status::Ok)
            _note_vault_failure(first.code);
        else if (second.status != TokenVault::Status::Ok)
            _note_vault_failure(second.code);
    }
    silence->deleteLater();
    vault_pumping_ = false;
    emit _vault_settled();
}

QCoro::Task<> Session::vault_idle()
{
    if (vault_pumping_)
        co_await next_signal(this, &Session::_vault_settled);
}

void Session::_note_vault_failure(int code)
{
    if (vault_failed_)
        return;
    vault_failed_ = true;
    qCWarning(lcSession, "Защищённое хранилище недоступно (код %d): вход действует только до закрытия приложения",
              code);
}

// ---- Sign-in ----

void Session::save_login(const QJsonObject &response, bool explicit_redirect)
{
    access_ = response.value("accessToken").toString();
    refresh_ = response.value("refreshToken").toString();
    user_ = response.value("user").toObject();
    permissions_ = response.value("permissions").toObject();
    redirect_ = response.value("redirect").toObject();
    redirect_explicit_ = explicit_redirect;
    guest_ = false;
    ++epoch_;
    if (api_)
        api_->set_token(access_);
    _save_to_disk();
    emit login_changed(user_);
    emit permissions_changed(permissions_);
    if (chat_)
        chat_->connect_ws();
    if (push_)
        push_->init_device();
    if (api_)
        api_->start_health_monitor();
}

LoginResult Session::_finish_login(const ApiOutcome &outcome)
{
    if (!outcome.ok)
        return LoginResult::failure({}, outcome.error.is_empty() ? login_failed() : outcome.error);
    const QJsonObject data = outcome.data.toObject();
    if (data.value("accessToken").toString().isEmpty())
        return LoginResult::failure({}, no_access_token());
    // Tokens without a user would sign in somebody nameless, whom the next start drops.
    if (data.value("user").toObject().isEmpty())
        return LoginResult::failure({}, bad_reply());
    save_login(data, false);
    LoginResult result;
    result.ok = true;
    result.user = user_;
    result.redirect = data.value("redirect").toObject();
    return result;
}

QCoro::Task<LoginResult> Session::_post_login(QString path, QJsonObject body)
{
    if (!api_)
        co_return LoginResult::failure({}, login_failed());
    QPointer<Session> self(this);
    const quint64 attempt = ++attempt_;
    const ApiOutcome outcome = co_await api_->post_json(path, body);
    if (!self)
        co_return LoginResult::failure({}, login_failed());
    // A guest entry, a sign-out or a newer attempt came while the reply was on its way: the
    // user's latest choice stands, and nothing of this one is stored.
    if (attempt != attempt_)
        co_return LoginResult::failure({}, guest_ ? guest_entered() : attempt_overtaken());
    co_return _finish_login(outcome);
}

QCoro::Task<LoginResult> Session::login_with_password(QString login, QString password, QString otp)
{
    QJsonObject body{{"login", login.trimmed()}, {"password", password}};
    co_return co_await _post_login(kLoginPath, with_otp(body, otp));
}

QCoro::Task<LoginResult> Session::login_with_otp(QString code, QString otp)
{
    QJsonObject body{{"code", code.trimmed()}};
    co_return co_await _post_login(kOtpLoginPath, with_otp(body, otp));
}

QCoro::Task<LoginResult> Session::login_with_qr(QString payload, QString otp)
{
    QPointer<Session> self(this);
    const QString trimmed = payload.trimmed();
    if (trimmed.isEmpty())
        co_return LoginResult::failure({}, empty_qr());

    QJsonObject body{{"payload", trimmed}};
    const LoginResult first = co_await _post_login(kQrLoginPath, with_otp(body, otp));
    if (!self || first.ok || first.error.code != QLatin1String("QR_INVALID"))
        co_return first;

    const QString token = _extract_qr_token(trimmed);
    if (token.isEmpty() || token == trimmed)
        co_return first;
    QJsonObject retry{{"payload", token}};
    co_return co_await _post_login(kQrLoginPath, with_otp(retry, otp));
}

QString Session::_extract_qr_token(const QString &payload)
{
    if (payload.startsWith(QLatin1Char('{'))) {
        const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
        if (!doc.isObject())
            return {};
        const QJsonObject object = doc.object();
        if (object.contains("t"))
            return json_text(object.value("t"), JsonText::PRECISE);
        if (object.contains("token"))
            return json_text(object.value("token"), JsonText::PRECISE);
        return {};
    }
    const qsizetype at = payload.indexOf(QLatin1String("t="));
    if (at < 0)
        return {};
    const qsizetype start = at + 2;
    const qsizetype end = payload.indexOf(QLatin1Char('&'), start);
    return payload.mid(start, end < 0 ? -1 : end - start).trimmed();
}

void Session::login_as_guest()
{
    _clear_memory();
    guest_ = true;
    user_ = guest_profile();
    permissions_ = guest_permissions();
    _remove_from_disk();
    emit login_changed(user_);
    emit permissions_changed(permissions_);
}

QCoro::Task<LoginResult> Session::reload()
{
    if (access_.isEmpty() || !api_)
        co_return LoginResult::failure(user_, no_session());
    QPointer<Session> self(this);
    const quint64 epoch = epoch_;
    const ApiOutcome outcome = co_await api_->get_json(kMePath);
    if (!self)
        co_return LoginResult::failure({}, no_session());
    // A sign-out or another sign-in while the reply was on its way: it describes a sign-in
    // that is no longer in force.
    if (epoch != epoch_ || access_.isEmpty())
        co_return LoginResult::failure(user_, outcome.ok ? no_session() : outcome.error);
    if (!outcome.ok)
        co_return LoginResult::failure(user_, outcome.error);
    if (!outcome.data.isObject() || !outcome.data.toObject().value("user").isObject())
        co_return LoginResult::failure(user_, bad_reply());

    const QJsonObject data = outcome.data.toObject();
    const QJsonValue user = data.value("user");
    const QJsonValue permissions = data.value("permissions");
    if (user.isObject() && !user.toObject().isEmpty())
        user_ = user.toObject();
    if (permissions.isObject() && !permissions.toObject().isEmpty())
        permissions_ = permissions.toObject();
    _save_to_disk();
    emit login_changed(user_);
    emit permissions_changed(permissions_);
    LoginResult result;
    result.ok = true;
    result.user = user_;
    co_return result;
}

// ---- Sign-out ----

QCoro::Task<> Session::logout()
{
    QPointer<Session> self(this);
    if (api_)
        api_->stop_health_monitor();
    if (push_) {
        co_await push_->unregister_device();
        if (!self)
            co_return;
    }
    if (!access_.isEmpty() && api_) {
        co_await api_->post_json(kLogoutPath);
        if (!self)
            co_return;
    }
    _clear_memory();
    _remove_from_disk();
    emit logged_out();
}

void Session::force_logout()
{
    if (api_)
        api_->stop_health_monitor();
    _clear_memory();
    _remove_from_disk();
    emit logged_out();
}

void Session::_clear_memory()
{
    access_.clear();
    refresh_.clear();
    user_ = {};
    permissions_ = {};
    redirect_ = {};
    redirect_explicit_ = false;
    guest_ = false;
    ++epoch_;
    ++attempt_;
    if (api_)
        api_->clear_token();
    if (chat_)
        chat_->disconnect_ws();
}

void Session::set_tokens(const QString &access, const QString &refresh)
{
    // Only a renewal of the sign-in in force may replace its tokens; one that arrives after a
    // sign-out or during guest mode would otherwise sign a nameless user in.
    if (!is_logged_in() || access.isEmpty())
        return;
    access_ = access;
    refresh_ = refresh;
    if (api_)
        api_->set_token(access_);
    _save_to_disk();
}

// ---- Queries ----

bool Session::is_logged_in() const
{
    return !guest_ && !access_.isEmpty();
}

QString Session::role() const
{
    if (guest_)
        return {};
    return json_text(user_.value("role"), JsonText::PRECISE);
}

QStringList Session::tab_keys() const
{
    if (!is_logged_in())
        return GUEST_TABS;
    const QJsonValue tabs = permissions_.value("tabs");
    if (!tabs.isArray())
        return {};
    QStringList allowed;
    for (const QJsonValue &tab : tabs.toArray())
        allowed.append(json_text(tab, JsonText::PRECISE));
    QStringList keys;
    for (const QString &key : Config::TABS) {
        if (allowed.contains(key))
            keys.append(key);
    }
    return keys;
}

bool Session::_flag(const char *name) const
{
    return is_logged_in() && permissions_.value(QLatin1String(name)).toBool(false);
}

bool Session::can_chat() const
{
    return _flag("canChat");
}
bool Session::can_manage_users() const
{
    return _flag("canManageUsers");
}
bool Session::can_create_teachers() const
{
    return _flag("canCreateTeachers");
}
bool Session::can_create_admins() const
{
    return _flag("canCreateAdmins");
}
bool Session::can_view_applications() const
{
    return _flag("canViewApplications");
}

// ---- Redirects ----

void Session::set_redirect(const QJsonObject &redirect, bool explicit_redirect)
{
    redirect_ = redirect;
    redirect_explicit_ = explicit_redirect;
}

bool Session::redirect_is_explicit() const
{
    return redirect_explicit_ && !redirect_.isEmpty();
}

QJsonObject Session::take_redirect(bool explicit_only)
{
    const QJsonObject redirect = redirect_;
    const bool was_explicit = redirect_is_explicit();
    redirect_ = {};
    redirect_explicit_ = false;
    if (explicit_only && !was_explicit)
        return {};
    return redirect;
}

#include "session.moc"
