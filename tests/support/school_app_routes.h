#pragma once

#include "fake_school_server.h"

#include <QJsonObject>
#include <QList>

// The app's own routes of the school server: GET "/app/version" with the Android entry, and
// (when asked) a GET "/chats" whose chats carry the given unread counts, for the shell's badge.
class SchoolAppRoutes {
public:
    // The entry the demo server offers: a newer version than any build of this app so far.
    static QJsonObject demo_android();

    explicit SchoolAppRoutes(FakeSchoolServer &server, const QJsonObject &android = demo_android());

    // The `android` record of the reply; an empty record leaves it out.
    void set_android(const QJsonObject &android) { android_ = android; }
    // The reply's whole body instead of {"android": …}, for replies of odd shapes.
    void set_body(const QJsonValue &body) { body_ = body; }
    // Serves GET "/chats" with one chat per count, ids "c1", "c2", …
    void serve_unread(const QList<int> &counts);
    int chat_list_requests() const { return chat_list_requests_; }
    // Later chat lists answer this many real milliseconds late.
    void delay_chat_list(int ms) { chat_delay_ms_ = ms; }

private:
    FakeSchoolServer &server_;
    QJsonObject android_;
    QJsonValue body_ = QJsonValue::Undefined;
    QList<int> counts_;
    bool serving_chats_ = false;
    int chat_list_requests_ = 0;
    int chat_delay_ms_ = 0;
};
