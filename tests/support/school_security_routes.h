#pragma once

#include <QDateTime>

class FakeSchoolServer;
class SchoolModel;

// The security screen's endpoints: the signed-in administrator's own second factor (status,
// setup with a fresh secret and recovery codes, turning it on with a real authenticator code
// over that secret and off with a code or a recovery code) and the school's login journal.
// Everyone but administrators is refused.
void install_school_security_routes(FakeSchoolServer &server, SchoolModel &model);

// Fills the login journal with `count` events, newest first, the newest at `newest`, one every
// 37 minutes, in every result and action the journal knows and from a few kinds of device.
void fill_login_audit(SchoolModel &model, int count, const QDateTime &newest);
