#pragma once

#include <QString>

// Who sees which advert and how interstitials are paced, as pure functions over plain values,
// so that every rule can be checked from a table without a plugin, a clock or a file.
namespace AdsRules {

inline const QString STUDENT_ROLE = QStringLiteral("student");
inline const QString REASON_SLOT_BOOKED = QStringLiteral("slot_booked");
inline const QString REASON_TICKET_FINISHED = QStringLiteral("ticket_finished");
inline const QString REASON_SESSION = QStringLiteral("session_5min");
inline constexpr int SLOT_BOOKED_EVERY = 2;
inline constexpr int TICKET_FINISHED_EVERY = 3;
inline constexpr int COOLDOWN_SEC = 180;
inline constexpr int SLOT_BOOKED_COOLDOWN_SEC = 20;
inline constexpr int DAILY_LIMIT = 6;
inline constexpr int SESSION_AD_INTERVAL = 300;
inline constexpr int LOAD_TIMEOUT_SEC = 15;
inline constexpr int INIT_TIMEOUT_SEC = 20;
inline constexpr int STALE_PENDING_SEC = 300;
inline constexpr double BANNER_RESERVE_RATIO = 0.28;
inline constexpr double BANNER_RESERVE_MIN = 90.0;
inline constexpr double BANNER_RESERVE_MAX = 260.0;

// Failure texts: the reason of ad_unavailable, the last error, the initialisation error.
inline const QString NO_PLUGIN_TEXT = QStringLiteral("плагин рекламы не подключён в этой сборке");
inline const QString NOT_INITED_TEXT = QStringLiteral("SDK рекламы не инициализирован");
inline const QString NO_FILL_TEXT = QStringLiteral("нет доступного объявления");
inline const QString SHOW_TIMEOUT_TEXT = QStringLiteral("истекло время загрузки объявления");

// The latest interstitial openings as ads_state.cfg records them.
struct Shown {
    double last_shown_at = 0.0; // Unix seconds; 0: never
    QString shown_date; // UTC date of that opening, ISO 8601
    int shown_today = 0; // openings on shown_date
};

// A count as the file holds it. Counts are whole, never negative and of a size a device can
// reach; anything else (a hand-edited or damaged file) reads as 0, as a missing key does.
int count_of(double value);
// Unix seconds of an opening; garbage reads as "never".
double time_of(double value);
// The openings counted on today's UTC date.
int today_count(const Shown &shown, const QString &today);
// The state as it is written back: an opening stamped later than now becomes now, and a daily
// count for a date that is not a date, or one still to come, is dropped.
Shown normalised(const Shown &shown, double now, const QString &today);

// Paced interstitials and the banner are for a signed-in student only.
bool is_student(bool signed_in, const QString &role);
bool banner_available(bool plugin, bool student, const QString &banner_unit);

// Every how many events of a reason an advert may follow, and the pause after an opening.
int cadence_of(const QString &reason);
int cooldown_of(const QString &reason);

enum class Pace { Show, OffCadence, CoolingDown, DailyLimit };
// The verdict on an event whose counter has just become count.
Pace pace(const QString &reason, int count, const Shown &shown, double now, const QString &today);
// Whole seconds, rounded up, left of the general cooldown after the latest opening.
int limiter_left_sec(const Shown &shown, double now);

// A request still pending since then keeps a new one of its kind out.
bool blocks_new_request(double pending_since, double now);
// A failure text as it is reported: trimmed, and the no-fill text when blank.
QString failure_text(const QString &text);
// Height of the space kept free for the banner on a screen of that width.
double banner_reserve_for_width(double width);

} // namespace AdsRules
