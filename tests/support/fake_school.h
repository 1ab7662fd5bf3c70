#pragma once

#include "school_model.h"

#include <memory>

class FakeSchoolServer;
class SchoolChatRoutes;

// A whole school behind a fake server: one model and every subsystem's routes over it. The
// routes sit beneath the server's scripted ones, so a test that scripts a path (a failure, a
// late or a silent reply) overrides the school there and keeps it everywhere else.
// Each subsystem has its own route file, `school_<name>_routes`; the subsystems still to come
// add theirs beside the ones below and install them here.
class FakeSchool {
public:
    // Whether the chat WebSocket answers from the school too, or keeps its scripted replies.
    enum class ChatSocket { School, Scripted };

    explicit FakeSchool(FakeSchoolServer &server, ChatSocket socket = ChatSocket::School);
    ~FakeSchool();

    SchoolModel &model() { return model_; }

private:
    SchoolModel model_;
    std::unique_ptr<SchoolChatRoutes> chat_;
};
