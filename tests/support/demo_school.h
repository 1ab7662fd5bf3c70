#pragma once

#include "fake_school.h"

// The school of the demo run and of the tests that sign in as its users: one user per role,
// sign-in by password (the super-administrator also with a second factor), one-time code and
// QR payload, a notification inbox per user and direct chats between the users.
class DemoSchool : public FakeSchool {
public:
    explicit DemoSchool(FakeSchoolServer &server);
};
