#pragma once

#include "ads/ads_rules.h"
#include "platform/data_folder.h"

#include <QString>

class Clock;
class IniFile;

// ads_state.cfg: when interstitials opened and how often each event has been counted. The
// counters and the daily count belong to the device, not to a user. A missing or unreadable
// file reads as empty; a file that cannot be saved is a warning, and the caller goes on with
// the values it holds.
class AdsStateFile {
public:
    static inline const QString STATE_FILE = QStringLiteral("ads_state.cfg");

    AdsStateFile(DataFolder data, Clock &clock) : data_(std::move(data)), clock_(clock) {}

    // The instants the file records: Unix seconds and the UTC date.
    double now() const;
    QString today() const;

    AdsRules::Shown shown() const;

    struct Counted {
        int count = 0; // the reason's counter, this event included
        AdsRules::Shown shown;
    };
    // Adds one to the counter of the (trimmed) reason and saves the file.
    Counted count_event(const QString &reason);
    // Records an opened interstitial: now, today and one more opening today.
    void count_showing();

private:
    IniFile load() const;
    // Written back whole, so that a damaged value is replaced by its clean reading.
    void save(IniFile file);

    DataFolder data_;
    Clock &clock_;
};
