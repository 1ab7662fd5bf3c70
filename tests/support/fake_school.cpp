/*
 * Builds a school by registering each subsystem's routes on the given server, all over the one
 * model_ they share.
 */
#include "fake_school.h"

#include "school_auth_routes.h"
#include "school_chat_routes.h"
#include "school_help_routes.h"
#include "school_content_routes.h"
#include "school_notification_routes.h"
#include "school_security_routes.h"
#include "school_slot_routes.h"
#include "school_staff_routes.h"

FakeSchool::FakeSchool(FakeSchoolServer &server, ChatSocket socket)
{
    install_school_auth_routes(server, model_);
    install_school_notification_routes(server, model_);
    install_school_help_routes(server, model_);
    install_school_slot_routes(server, model_);
    install_school_content_routes(server, model_);
    install_school_security_routes(server, model_);
    install_school_staff_routes(server, model_);
    // The chat routes are kept as an object, unlike the others; the flag is true only when the
    // school is to answer the chat socket.
    chat_ = std::make_unique<SchoolChatRoutes>(server, model_, socket == ChatSocket::School);
}

// Defined here, where SchoolChatRoutes is complete, because unique_ptr needs the full type to
// delete it.
FakeSchool::~FakeSchool() = default;
