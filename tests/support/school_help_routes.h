#pragma once

class FakeSchoolServer;
class SchoolModel;

// The help section's endpoints: the list of schools, open to anyone, and the training
// applications, which anyone may send, signed in or not.
void install_school_help_routes(FakeSchoolServer &server, SchoolModel &model);
