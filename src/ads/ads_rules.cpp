#include "ads/ads_rules.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace AdsRules {

namespace {

constexpr double MAX_COUNT = 1e9;
constexpr double MAX_TIME = 1e12;

// Seconds since the latest opening. An opening stamped later than now (the device clock was
// set back) counts as just now, so it holds adverts back by one cooldown and not until the
// clock catches up.
double elapsed(const Shown &shown, double now)
{
    return std::max(0.0, now - shown.last_shown_at);
}

} // namespace

int count_of(double value)
{
    if (!std::isfinite(value) || value < 0.0 || value > MAX_COUNT)
        return 0;
    return int(value);
}

double time_of(double value)
{
    if (!std::isfinite(value) || value < 0.0 || value > MAX_TIME)
        return 0.0;
    return value;
}

int today_count(const Shown &shown, const QString &today)
{
    return shown.shown_date == today ? shown.shown_today : 0;
}

// Left as it is, a stamp in the future would hold every paced advert back until the device
// clock caught up with it (days or years after the clock was set back). A daily count of a
// date to come can never be today's count of this run, and a later date's limit must not be
// used up in advance.
Shown normalised(const Shown &shown, double now, const QString &today)
{
    Shown clean = shown;
    const QDate date = QDate::fromString(clean.shown_date, Qt::ISODate);
    if (!clean.shown_date.isEmpty() && (!date.isValid() || date > QDate::fromString(today, Qt::ISODate))) {
        clean.shown_date.clear();
        clean.shown_today = 0;
    }
    clean.last_shown_at = std::min(clean.last_shown_at, now);
    return clean;
}

bool is_student(bool signed_in, const QString &role)
{
    return signed_in && role == STUDENT_ROLE;
}

bool banner_available(bool plugin, bool student, const QString &banner_unit)
{
    return plugin && student && !banner_unit.isEmpty();
}

int cadence_of(const QString &reason)
{
    if (reason == REASON_SLOT_BOOKED)
        return SLOT_BOOKED_EVERY;
    if (reason == REASON_TICKET_FINISHED)
        return TICKET_FINISHED_EVERY;
    return 1;
}

int cooldown_of(const QString &reason)
{
    return reason == REASON_SLOT_BOOKED ? SLOT_BOOKED_COOLDOWN_SEC : COOLDOWN_SEC;
}

Pace pace(const QString &reason, int count, const Shown &shown, double now, const QString &today)
{
    const int cadence = cadence_of(reason);
    if (cadence > 1 && count % cadence != 0)
        return Pace::OffCadence;
    if (shown.last_shown_at > 0.0 && elapsed(shown, now) < cooldown_of(reason))
        return Pace::CoolingDown;
    if (today_count(shown, today) >= DAILY_LIMIT)
        return Pace::DailyLimit;
    return Pace::Show;
}

int limiter_left_sec(const Shown &shown, double now)
{
    if (!(shown.last_shown_at > 0.0))
        return 0;
    const double remaining = COOLDOWN_SEC - elapsed(shown, now);
    // The margin keeps a whole number of seconds computed in floating point from rounding up.
    return remaining > 0.0 ? int(std::ceil(remaining - 1e-9)) : 0;
}

bool blocks_new_request(double pending_since, double now)
{
    return now - pending_since <= STALE_PENDING_SEC;
}

QString failure_text(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? NO_FILL_TEXT : trimmed;
}

double banner_reserve_for_width(double width)
{
    if (!(width > 0.0))
        return BANNER_RESERVE_MIN;
    return std::clamp(width * BANNER_RESERVE_RATIO, BANNER_RESERVE_MIN, BANNER_RESERVE_MAX);
}

} // namespace AdsRules
