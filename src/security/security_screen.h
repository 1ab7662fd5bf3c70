#pragma once

#include "app/screen_registry.h"
#include "security/login_journal_model.h"
#include "security/security_view.h"
#include "security/two_factor_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class Clock;
class SystemServices;
class ToastSink;

// What the security screen needs of the app.
struct SecurityScreenContext {
    SecurityContext models; // the road to the server and the signed-in role
    SystemServices &system;
    Clock &clock;
    ToastSink &toasts;
};

// An administrator's own second factor and the school's login journal, over the settings
// section that opens it. Everyone else sees a closed door and the screen asks the server
// nothing. Closing emits `closed` and frees the screen.
class SecurityScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("SecurityScreen");
    static constexpr int QR_SIZE = 512;

    explicit SecurityScreen(SecurityScreenContext context, QWidget *parent = nullptr);

    static void register_screen(ScreenRegistry &registry);

    Q_INVOKABLE QCoro::Task<> refresh_status() { return two_factor_->refresh_status(); }
    Q_INVOKABLE QCoro::Task<> load_logins(int target_offset = -1) { return journal_->load(target_offset); }
    Q_INVOKABLE void focus_journal();

    bool allowed() const { return allowed_; }
    TwoFactorModel *two_factor() const { return two_factor_; }
    LoginJournalModel *journal() const { return journal_; }
    const SecurityView::TwoFactorCard &two_factor_card() const { return card_; }
    const SecurityView::JournalCard &journal_card() const { return journal_card_; }
    // Runs once the screen was shown: the status first, then the first page of the journal.
    QCoro::Task<> initial_load();

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _wire_two_factor();
    void _wire_journal();
    void _on_setup_opened();
    void _apply_qr(const QString &link);
    void _copy(const QString &text, const QString &done, const QString &nothing);
    void _scroll_to_journal();
    void _close();

    SecurityScreenContext context_;
    bool allowed_ = false;
    bool closing_ = false;
    bool focus_pending_ = false;
    TwoFactorModel *two_factor_ = nullptr;
    LoginJournalModel *journal_ = nullptr;
    SecurityView::Frame frame_;
    SecurityView::TwoFactorCard card_;
    SecurityView::JournalCard journal_card_;
    QPointer<QObject> qr_encoder_;
};
