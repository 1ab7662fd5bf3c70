/*
 * Keeps the record of interstitial openings and event counters in one INI file, with nothing
 * cached between calls. Each operation loads the file afresh; the two that count then change it in
 * memory and hand it to save, which cleans the values before writing them. The free functions turn
 * raw file values into AdsRules types, so the reading and the cleaning share the same rules. Time
 * comes from the injected clock, in UTC.
 */
#include "ads/ads_state.h"

#include "ads/ads_units.h"
#include "platform/clock.h"
#include "platform/ini_store.h"

#include <QDateTime>

namespace {

constexpr char STATE_SECTION[] = "state";
constexpr char COUNTERS_SECTION[] = "counters";
const IniField<double> ST_LAST_SHOWN_AT{STATE_SECTION, "last_shown_at", 0.0};
const IniField<QString> ST_SHOWN_DATE{STATE_SECTION, "shown_date", QString()};
const IniField<double> ST_SHOWN_TODAY{STATE_SECTION, "shown_today", 0.0};

// Each value goes through its AdsRules conversion or a trim, and a missing key gives the field's
// default: 0.0 or an empty date.
AdsRules::Shown shown_of(const IniFile &file)
{
    AdsRules::Shown s;
    s.last_shown_at = AdsRules::time_of(ST_LAST_SHOWN_AT.read(file));
    s.shown_date = ST_SHOWN_DATE.read(file).trimmed();
    s.shown_today = AdsRules::count_of(ST_SHOWN_TODAY.read(file));
    return s;
}

template <typename T>
QString key_of(const IniField<T> &field)
{
    return QString::fromLatin1(field.key);
}

// Only the keys the file has are rewritten: cleaning must not invent an opening.
void normalise(IniFile &file, double now, const QString &today)
{
    const QString state = QString::fromLatin1(STATE_SECTION);
    if (file.has_section(state)) {
        // The three values are cleaned as a group against the current time and date before the
        // first is written back.
        const AdsRules::Shown s = AdsRules::normalised(shown_of(file), now, today);
        if (file.has_key(state, key_of(ST_LAST_SHOWN_AT)))
            file.set_value(state, key_of(ST_LAST_SHOWN_AT), s.last_shown_at);
        if (file.has_key(state, key_of(ST_SHOWN_DATE)))
            file.set_value(state, key_of(ST_SHOWN_DATE), s.shown_date);
        if (file.has_key(state, key_of(ST_SHOWN_TODAY)))
            file.set_value(state, key_of(ST_SHOWN_TODAY), s.shown_today);
    }
    const QString counters = QString::fromLatin1(COUNTERS_SECTION);
    // Counters are cleaned without the time or the date, so a new day does not restart them here.
    for (const QString &key : file.keys(counters))
        file.set_value(counters, key, AdsRules::count_of(file.value(counters, key).toDouble(0.0)));
}

} // namespace

IniFile AdsStateFile::load() const
{
    return IniStore::load(data_.file_path(STATE_FILE)).value_or(IniFile());
}

double AdsStateFile::now() const
{
    // Dividing by 1000.0 keeps the milliseconds as a fraction: 1500 ms becomes 1.5 s.
    return double(clock_.utc_now().toMSecsSinceEpoch()) / 1000.0;
}

QString AdsStateFile::today() const
{
    // The day changes at midnight UTC, not at the user's local midnight.
    return clock_.utc_now().toUTC().date().toString(Qt::ISODate);
}

void AdsStateFile::save(IniFile file)
{
    normalise(file, now(), today());
    const QFileDevice::FileError code = IniStore::save(data_.file_path(STATE_FILE), file);
    // A failed save is only logged, and callers get no result to check.
    if (code != QFileDevice::NoError)
        qCWarning(lcAds, "[ADS] не удалось сохранить состояние рекламы (код %d)", int(code));
}

AdsRules::Shown AdsStateFile::shown() const
{
    return shown_of(load());
}

AdsStateFile::Counted AdsStateFile::count_event(const QString &reason)
{
    IniFile file = load();
    const QString counters = QString::fromLatin1(COUNTERS_SECTION);
    Counted counted;
    // A missing or non-numeric counter starts from 0, so its first event gives 1; a stored 4 gives
    // 5. The reason is used as the key exactly as passed, so trimming is up to the caller.
    counted.count = AdsRules::count_of(file.value(counters, reason).toDouble(0.0)) + 1;
    file.set_value(counters, reason, counted.count);
    save(file);
    // Taken from the file in memory, so the caller gets its answer even when the save failed.
    counted.shown = shown_of(file);
    return counted;
}

void AdsStateFile::count_showing()
{
    IniFile file = load();
    const QString date = today();
    // Worked out before the writes below, because it needs the stored date that they replace with
    // today's.
    const int count = AdsRules::today_count(shown_of(file), date);
    ST_LAST_SHOWN_AT.write(file, now());
    ST_SHOWN_DATE.write(file, date);
    ST_SHOWN_TODAY.write(file, double(count + 1));
    save(file);
}
