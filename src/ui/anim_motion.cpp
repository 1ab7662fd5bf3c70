/*
 * Turns frame time into track values: a frame's seconds are added to a running total, the delay
 * and the finished steps are taken off, and the rest sets how far the current step has come. Steps
 * and the finish callback belong before start(), because the motion deletes itself after its last
 * step or on cancel. Both endings set cancelled_, which hides the motion from running() until the
 * deferred deletion takes place.
 */
#include "ui/anim_motion.h"

#include <algorithm>

AnimMotion::AnimMotion(QObject *target, const QByteArray &channel, QEasingCurve curve, double delay)
    : QObject(target), loop_(this), channel_(channel), curve_(curve), delay_(std::max(0.0, delay))
{
    setObjectName(QStringLiteral("__anim"));
    connect(&loop_, &FrameLoop::frame, this, &AnimMotion::tick);
}

AnimMotion *AnimMotion::step(QList<Track> tracks)
{
    steps_.append(std::move(tracks));
    return this;
}

AnimMotion *AnimMotion::on_finished(std::function<void()> done)
{
    done_ = std::move(done);
    return this;
}

AnimMotion::Track AnimMotion::constant_from(double from, double to, double seconds, std::function<void(double)> apply)
{
    return Track{[from] { return from; }, to, seconds, std::move(apply)};
}

void AnimMotion::start()
{
    elapsed_ = 0.0;
    current_ = -1;
    loop_.start();
}

void AnimMotion::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    loop_.stop();
    steps_.clear();
    done_ = nullptr;
    // Detached at once, so the target no longer counts it among its children while the deletion is
    // pending.
    setParent(nullptr);
    deleteLater();
}

AnimMotion *AnimMotion::running(QObject *target, const QByteArray &channel)
{
    if (!target || channel.isEmpty())
        return nullptr;
    const auto motions = target->findChildren<AnimMotion *>(QString(), Qt::FindDirectChildrenOnly);
    for (AnimMotion *motion : motions) {
        if (!motion->cancelled_ && motion->channel_ == channel)
            return motion;
    }
    return nullptr;
}

void AnimMotion::begin_step()
{
    // One start value per track, in the same order, because tick() pairs them by index; a track
    // without a reader starts at 0.
    starts_.clear();
    for (const Track &track : steps_[current_])
        starts_.append(track.from ? track.from() : 0.0);
}

void AnimMotion::tick(double seconds)
{
    if (cancelled_)
        return;
    elapsed_ += seconds;
    if (elapsed_ < delay_ + passed_)
        return;
    // With a delay of 0.1 and steps of 0.2 and 0.3, a total of 0.35 leaves 0.25: the first step
    // ends and the second is 0.05 in.
    double left = elapsed_ - delay_ - passed_;
    // Walk through every step the elapsed time has passed, so a long frame still ends each one
    // on its exact final value.
    while (true) {
        if (current_ < 0) {
            if (steps_.isEmpty())
                break;
            current_ = 0;
            begin_step();
        }
        const QList<Track> &tracks = steps_[current_];
        double length = 0.0;
        for (const Track &track : tracks)
            length = std::max(length, track.seconds);
        for (int i = 0; i < tracks.size(); ++i) {
            const Track &track = tracks[i];
            // A track of no length jumps straight to its end value, which also avoids a division
            // by zero.
            const double t = track.seconds <= 0.0 ? 1.0 : std::clamp(left / track.seconds, 0.0, 1.0);
            const double value =
                t >= 1.0 ? track.to : starts_[i] + (track.to - starts_[i]) * curve_.valueForProgress(t);
            if (track.apply)
                track.apply(value);
            // The apply call may have cancelled this motion, which empties steps_, so the tracks
            // must not be read again.
            if (cancelled_)
                return;
        }
        if (left < length)
            return;
        left -= length;
        passed_ += length;
        if (current_ + 1 >= steps_.size())
            break;
        ++current_;
        begin_step();
    }
    loop_.stop();
    cancelled_ = true; // no longer the running motion of its channel
    if (done_)
        done_();
    deleteLater();
}
