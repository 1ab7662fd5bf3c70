#pragma once

#include "services/session.h"
#include "services/session_links.h"

#include <QStringList>

#include <functional>

// Chat and push stand-ins that write what Session asked of them into one shared journal, so
// a test can check the order of the steps. The push side notes whether the user was still
// signed in when unregistration began.
class FakeSessionLinks final : public ChatLink, public PushLink {
public:
    explicit FakeSessionLinks(QStringList &journal) : journal_(journal) {}

    void watch(const Session *session) { session_ = session; }

    void connect_ws() override { journal_.append(QStringLiteral("connect_ws")); }
    void disconnect_ws() override { journal_.append(QStringLiteral("disconnect_ws")); }
    QCoro::Task<> init_device() override
    {
        journal_.append(QStringLiteral("init_device"));
        co_return;
    }
    QCoro::Task<> unregister_device() override
    {
        const bool signed_in = session_ && session_->is_logged_in();
        journal_.append(signed_in ? QStringLiteral("unregister_device signed_in")
                                  : QStringLiteral("unregister_device signed_out"));
        co_return;
    }

private:
    QStringList &journal_;
    const Session *session_ = nullptr;
};
