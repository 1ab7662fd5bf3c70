#pragma once

#include "services/api_call.h"

#include <QString>

#include <functional>

// What the staff screens' models need of the app: the road to the server and the signed-in
// user's role and permission flags, asked anew at every step (all false for nobody).
struct StaffContext {
    ApiRoute route;
    std::function<bool()> logged_in;
    std::function<QString()> role;
    std::function<bool()> can_manage_users;
    std::function<bool()> can_create_teachers;
    std::function<bool()> can_create_admins;

    bool is_logged_in() const { return logged_in && logged_in(); }
    QString current_role() const { return role ? role() : QString(); }
    bool manages_users() const { return can_manage_users && can_manage_users(); }
    bool creates_teachers() const { return can_create_teachers && can_create_teachers(); }
    bool creates_admins() const { return can_create_admins && can_create_admins(); }
};
