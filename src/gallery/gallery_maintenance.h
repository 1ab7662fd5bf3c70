#pragma once

#include <QString>

// Writes the maintenance layers at fixed Moscow times (22:59:59, 23:30, 00:59:59, 01:00), in
// each theme and at the normal and the largest UI scale: maintenance-<layer>-<time>-<mode>-
// <scale>.png for the sign-in notice and the overlay, maintenance-banner-<scale>.png.
bool write_maintenance_pages(const QString &folder);
