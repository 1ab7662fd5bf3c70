/*
 * Loads the login journal page by page and holds what the card shows. `refresh`, `newer` and
 * `older` all end in `load`, which refuses or sends one request, then emits `changed` once as it
 * starts and again when the reply is in. Paging arithmetic, captions and error texts come from
 * SecurityRules. The limit and offset of a good reply replace the asked ones, so the next step is
 * counted from the page the server gave.
 */
#include "security/login_journal_model.h"

#include "security/security_rules.h"

#include <QPointer>

LoginJournalModel::LoginJournalModel(SecurityContext context, QObject *parent)
    : QObject(parent), context_(std::move(context))
{
}

bool LoginJournalModel::can_go_newer() const
{
    return answered_ && !loading_ && SecurityRules::can_go_newer(offset_);
}

bool LoginJournalModel::can_go_older() const
{
    return answered_ && !loading_ && SecurityRules::can_go_older(offset_, int(entries_.size()), total_);
}

QCoro::Task<> LoginJournalModel::load(int target_offset)
{
    // The role getter is tested first because calling an empty std::function throws.
    if (shut_ || loading_ || !context_.role || !SecurityRules::allowed(context_.role()))
        co_return;
    // The new offset stays even if this load fails, so a later refresh asks for that same page
    // again.
    if (target_offset >= 0)
        offset_ = target_offset;
    // The model may be destroyed during the wait; nothing of it is touched afterwards until this
    // guard is checked.
    QPointer<LoginJournalModel> self(this);
    loading_ = true;
    error_.clear();
    if (!loaded_once_)
        caption_ = QStringLiteral("Загрузка…");
    emit changed();

    const int asked_limit = limit_;
    const int asked_offset = offset_;
    ApiCall call = ApiCall::get(QStringLiteral("/audit/logins"),
                                {{QStringLiteral("limit"), asked_limit}, {QStringLiteral("offset"), asked_offset}});
    const ApiOutcome outcome = co_await context_.route.send(call);
    if (!self)
        co_return;
    // Cleared before the `shut_` test, so a model that was shut is not left marked as loading; it
    // emits nothing more.
    loading_ = false;
    if (shut_)
        co_return;
    answered_ = true;
    if (!outcome.ok) {
        error_ = SecurityRules::error_text(outcome, QStringLiteral("Не удалось загрузить журнал входов"));
        caption_ = QStringLiteral("Журнал недоступен");
        emit changed();
        co_return;
    }
    const LoginJournalPage page = LoginJournalPage::from_json(outcome.data, asked_limit, asked_offset);
    entries_ = page.items;
    total_ = page.total;
    limit_ = page.limit;
    offset_ = page.offset;
    loaded_once_ = true;
    caption_ = SecurityRules::page_caption(offset_, int(entries_.size()), total_, limit_);
    emit changed();
    emit page_shown();
}

QCoro::Task<> LoginJournalModel::newer()
{
    if (loading_)
        return load(-1); // refused inside, as a press while loading does nothing
    return load(SecurityRules::newer_offset(offset_, limit_));
}

QCoro::Task<> LoginJournalModel::older()
{
    if (loading_)
        return load(-1);
    return load(SecurityRules::older_offset(offset_, limit_));
}
