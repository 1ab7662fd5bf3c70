#pragma once

#include <QString>

// What the API client needs of whoever keeps the sign-in: the two tokens, a way to store
// renewed ones, and a local sign-out when a renewal fails. Session implements it.
class TokenHolder {
public:
    virtual ~TokenHolder() = default;

    virtual QString access_token() const = 0;
    virtual QString refresh_token() const = 0;
    virtual void set_tokens(const QString &access, const QString &refresh) = 0;
    virtual void force_logout() = 0;
};
