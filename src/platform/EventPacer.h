#pragma once

#include <chrono>
#include <cstdint>

#include "core/Person.h"

namespace pellucid {

// Lets the person's window events run now and then during a long piece of work on the window's thread, so
// that the window repaints and takes its clicks: at most once an interval, so that asking the window system
// costs the work next to nothing. tick() is cheap enough to call once a row.
class EventPacer {
  public:
    static constexpr std::chrono::milliseconds kInterval{15};

    explicit EventPacer(Person& person) : person_(person), last_(Clock::now()) {}

    void tick() {
        if ((++ticks_ & 63u) != 0) return;
        if (Clock::now() - last_ >= kInterval) now();
    }
    // Lets events run at once (while the work waits for something else, say).
    void now() {
        person_.letEventsRun();
        last_ = Clock::now();
    }

  private:
    using Clock = std::chrono::steady_clock;
    Person& person_;
    Clock::time_point last_;
    std::uint32_t ticks_ = 0;
};

}  // namespace pellucid
