#pragma once

class FakeSchoolServer;
class SchoolModel;

// The notification endpoints: the inbox of the signed-in user, marking its items read, the
// device tokens registered for push, and the server-side test push.
void install_school_notification_routes(FakeSchoolServer &server, SchoolModel &model);
