#pragma once

class FakeSchoolServer;
class SchoolModel;

// Sign-in by password (with the second factor in the same request), one-time code and QR
// payload, token renewal, the user reload, sign-out, and the health endpoint.
void install_school_auth_routes(FakeSchoolServer &server, SchoolModel &model);
