// The presence of a desktop session: idle time from the first of its sources
// that can tell, full screen when any source sees it, the lock and
// do-not-disturb from the D-Bus services, a call from the call source.
#pragma once

#include <memory>
#include <vector>

#include "platform/linux/bus_presence.h"
#include "platform/linux/presence_source.h"
#include "platform/shell.h"

namespace platform {

class SessionPresence {
  public:
    // `sources` in the order they are trusted for the idle time; the bus
    // answers the lock and do-not-disturb (and may be among the sources);
    // `calls` tells a call, none: never in one.
    SessionPresence(std::vector<std::shared_ptr<PresenceSource>> sources,
                    std::shared_ptr<bus::BusPresence> bus,
                    std::shared_ptr<CallSource> calls = nullptr);

    // Thread-safe; with every source present it costs a few local round
    // trips, with a hung one at most a short timeout now and then.
    Presence read(std::chrono::minutes away_after);

  private:
    std::vector<std::shared_ptr<PresenceSource>> sources_;
    std::shared_ptr<bus::BusPresence> bus_;
    std::shared_ptr<CallSource> calls_;
};

}  // namespace platform
