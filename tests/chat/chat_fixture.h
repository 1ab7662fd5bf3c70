#pragma once

#include "api_fixture.h"
#include "chat/chat_list_model.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// The school on loopback with the signed-in user SELF and a few people to chat with, and the
// chat list's context over it: what the chat list's and the chat section's tests start from.
class ChatFixture : public ApiFixture {
protected:
    static constexpr const char *TEACHER = "u-teacher";
    static constexpr const char *THEORY = "u-theory";
    static constexpr const char *ADMIN = "u-admin";

    bool start_chat()
    {
        if (!start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1"), true))
            return false;
        can_chat_ = true;
        visible_ = true;
        SchoolModel &school = school_->model();
        school.add_user(QJsonObject{
            {"id", TEACHER}, {"fullName", "Сергей Волков"}, {"role", "teacher"}, {"teacherKind", "instructor"}});
        school.add_user(
            QJsonObject{{"id", THEORY}, {"fullName", "Анна Соколова"}, {"role", "teacher"}, {"teacherKind", "theory"}});
        school.add_user(QJsonObject{{"id", ADMIN}, {"fullName", "Мария Орлова"}, {"role", "admin"}});
        return true;
    }

    ChatListContext list_context()
    {
        return ChatListContext{ApiRoute(api_.get()), *clock_, [this] { return can_chat_; },
                               [this] { return visible_; }};
    }

    SchoolModel &school() { return school_->model(); }
    int requests_to(const QString &path) const { return int(server_->requests_to(path).size()); }
    int chat_requests() const
    {
        int count = 0;
        for (const RecordedRequest &request : server_->requests())
            count += request.path().startsWith(QLatin1String("/chats")) ? 1 : 0;
        return count;
    }

    // Runs a task of the model to its end.
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    bool can_chat_ = true;
    bool visible_ = true;
};
