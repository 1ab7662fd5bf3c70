/*
 * Stores an access and a refresh token and mirrors changes of the access token into the attached
 * ApiClient.
 */
#pragma once

#include "services/api_client.h"
#include "services/token_holder.h"

#include <QPointer>

// Keeps the tokens in memory the way the sign-in state does, counting forced sign-outs.
class MemoryTokenHolder final : public TokenHolder {
public:
    QString access_token() const override { return access_; }
    QString refresh_token() const override { return refresh_; }
    void set_tokens(const QString &access, const QString &refresh) override
    {
        access_ = access;
        refresh_ = refresh;
        if (api_)
            api_->set_token(access);
    }
    void force_logout() override
    {
        ++forced_logouts;
        access_.clear();
        refresh_.clear();
        if (api_)
            api_->clear_token();
    }

    // Attach before signing in: tokens already held are not handed to a client that arrives later.
    void attach(ApiClient *api) { api_ = api; }
    void sign_in(const QString &access, const QString &refresh) { set_tokens(access, refresh); }

    int forced_logouts = 0;

private:
    QString access_;
    QString refresh_;
    // Turns null when the client is destroyed, so later token changes skip it.
    QPointer<ApiClient> api_;
};
