#pragma once

#include <QCoroTask>

// The services Session drives at sign-in and sign-out, each behind a small interface so that
// Session needs none of them to be built, and tests can record what it asked for.

// The chat WebSocket: ChatClient implements it.
class ChatLink {
public:
    virtual ~ChatLink() = default;
    virtual void connect_ws() = 0;
    virtual void disconnect_ws() = 0;
};

// Push registration: Notifier implements it.
class PushLink {
public:
    virtual ~PushLink() = default;
    // Started without waiting after a sign-in.
    virtual QCoro::Task<> init_device() = 0;
    // Awaited at sign-out while the user is still signed in.
    virtual QCoro::Task<> unregister_device() = 0;
};
