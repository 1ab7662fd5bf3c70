#pragma once

#include "services/api_call.h"

#include <QString>

#include <functional>

// What the security screen's models need of the app: the road to the server and the role of
// the signed-in user, asked anew before every action since a sign-out may come between.
struct SecurityContext {
    ApiRoute route;
    std::function<QString()> role;
};
