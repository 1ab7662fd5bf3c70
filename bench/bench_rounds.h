#pragma once

// Rounds of a two-sided benchmark. One run of either side is at the mercy of whatever else the
// machine is doing at that moment, so each comparison runs both sides next to each other in
// every round, takes the ratio within the round (a slow spell then slows both sides of it) and
// prints the median of those ratios with their lowest and highest.

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// What a benchmark runs when it gives no count of its own: enough rounds that two runs agree
// on the median to a few hundredths, few enough that a run stays within seconds.
constexpr int ROUNDS = 21;

// The time of each side's own work in one round: `a` is the project's code, `b` the plain Qt
// baseline it is held against.
struct Sample {
    qint64 a_ns = 0;
    qint64 b_ns = 0;
};

struct Comparison {
    int rounds = 0;
    double ratio = 0; // median of the rounds' a / b
    double lowest = 0; // lowest and highest a / b of a round
    double highest = 0;
    double a_ms = 0; // median time of each side
    double b_ms = 0;
};

template <typename Work>
qint64 time_ns(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    std::forward<Work>(work)();
    return timer.nsecsElapsed();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

// Runs one untimed round first, so that caches, fonts, connections and threads both sides set
// up once are not charged to whichever side happens to come first; then `rounds` timed ones.
inline Comparison run_rounds(int rounds, const std::function<Sample()> &round)
{
    round();
    std::vector<double> ratios, a_ms, b_ms;
    for (int i = 0; i < rounds; ++i) {
        const Sample sample = round();
        ratios.push_back(double(sample.a_ns) / double(std::max<qint64>(sample.b_ns, 1)));
        a_ms.push_back(sample.a_ns / 1e6);
        b_ms.push_back(sample.b_ns / 1e6);
    }
    Comparison out;
    out.rounds = rounds;
    out.ratio = median(ratios);
    out.lowest = *std::min_element(ratios.begin(), ratios.end());
    out.highest = *std::max_element(ratios.begin(), ratios.end());
    out.a_ms = median(a_ms);
    out.b_ms = median(b_ms);
    return out;
}

// For two sides that can run in either order, each returning the time of its own work. The
// order turns every round (A B, B A, A B, ...), so that neither side always runs on what the
// other has just left in the caches and the allocator.
template <typename SideA, typename SideB>
Comparison compare(int rounds, SideA &&a, SideB &&b)
{
    bool a_first = true;
    return run_rounds(rounds, [&] {
        Sample sample;
        if (a_first) {
            sample.a_ns = a();
            sample.b_ns = b();
        } else {
            sample.b_ns = b();
            sample.a_ns = a();
        }
        a_first = !a_first;
        return sample;
    });
}

// "ratio 1.05 (median of 21 rounds, spread 0.98–1.12; limit 1.15)"
inline std::string ratio_text(const Comparison &c, double limit)
{
    char text[128];
    std::snprintf(text, sizeof text, "ratio %.2f (median of %d rounds, spread %.2f\u2013%.2f; limit %g)", c.ratio,
                  c.rounds, c.lowest, c.highest, limit);
    return text;
}

} // namespace bench
