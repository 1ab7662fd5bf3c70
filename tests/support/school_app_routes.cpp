/*
 * Answers the app's version check and, once serve_unread is called, its chat list. The handlers
 * read this object's fields at request time, so a setter changes the next reply without
 * registering anything again. They capture `this`, so the object must live as long as the server
 * can call them.
 */
#include "school_app_routes.h"

#include <QJsonArray>

QJsonObject SchoolAppRoutes::demo_android()
{
    return QJsonObject{
        {QStringLiteral("latest"), QStringLiteral("9.0.0")},
        {QStringLiteral("minSupported"), QStringLiteral("0.0.1")},
        {QStringLiteral("notice"), QStringLiteral("В новой версии — быстрее расписание и чат")},
        {QStringLiteral("url"), QStringLiteral("https://example.org/zorvel/download")},
    };
}

SchoolAppRoutes::SchoolAppRoutes(FakeSchoolServer &server, const QJsonObject &android)
    : server_(server), android_(android)
{
    server.route("GET", QStringLiteral("/app/version"), [this](const RecordedRequest &) {
        // Only Undefined falls back to the Android record; a body set to JSON null is sent as it
        // is.
        if (!body_.isUndefined())
            return FakeReply::json(200, body_);
        QJsonObject body;
        if (!android_.isEmpty())
            body.insert(QStringLiteral("android"), android_);
        return FakeReply::json(200, body);
    });
}

void SchoolAppRoutes::serve_unread(const QList<int> &counts)
{
    counts_ = counts;
    // A repeated call just swaps the counts, which the route already registered reads anew.
    if (serving_chats_)
        return;
    serving_chats_ = true;
    server_.route("GET", QStringLiteral("/chats"), [this](const RecordedRequest &) {
        ++chat_list_requests_;
        QJsonArray chats;
        for (qsizetype i = 0; i < counts_.size(); ++i) {
            // Counts {0, 3} give "c1" with 0 unread and "c2" with 3.
            chats.append(QJsonObject{
                {QStringLiteral("id"), QStringLiteral("c%1").arg(i + 1)},
                {QStringLiteral("unreadCount"), counts_[i]},
            });
        }
        return FakeReply::json(200, QJsonObject{{QStringLiteral("chats"), chats}}).after_ms(chat_delay_ms_);
    });
}
