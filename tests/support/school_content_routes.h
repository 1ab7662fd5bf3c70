#pragma once

class FakeSchoolServer;
class SchoolModel;

// The content sections' calls: the materials and the lessons of each section, read by every
// signed-in user of the school and written by its staff. Lists are filtered by `tab`; ids come
// back in paths percent-encoded and stay stable.
void install_school_content_routes(FakeSchoolServer &server, SchoolModel &model);
