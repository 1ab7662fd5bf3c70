#pragma once

#include "schedule/slot_cache.h"

#include <QSemaphore>

#include <memory>

// Holds a background read or write of the slot file on its worker until let go, so a test can
// act while it runs. A test that fails before letting it go still lets it go as the gate goes, so
// no worker is left waiting when the test ends.
class SlotReadGate {
public:
    SlotReadGate() = default;
    SlotReadGate(const SlotReadGate &) = delete;
    SlotReadGate &operator=(const SlotReadGate &) = delete;
    ~SlotReadGate() { release(); }

    void hold(SlotStore &store)
    {
        store.set_read_hook([open = open_] { open->acquire(); });
    }
    void hold_write(SlotStore &store)
    {
        store.set_write_hook([open = open_] { open->acquire(); });
    }
    void release() { open_->release(); }

private:
    std::shared_ptr<QSemaphore> open_ = std::make_shared<QSemaphore>();
};
