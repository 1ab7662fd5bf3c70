#pragma once

class FakeSchoolServer;
class SchoolModel;

// The staff endpoints over the school's users: the lists of students, teachers and
// administrators (limit, offset, a search over name, login and phone, and the total), creating
// each kind, editing, blocking and deleting an account, and fresh sign-in data for it. Each
// call is refused as the school refuses it: students manage nobody, teachers only students,
// and the permission flags of the caller's account decide the rest.
void install_school_staff_routes(FakeSchoolServer &server, SchoolModel &model);
