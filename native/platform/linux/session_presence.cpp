#include "platform/linux/session_presence.h"

namespace platform {

SessionPresence::SessionPresence(std::vector<std::shared_ptr<PresenceSource>> sources,
                                 std::shared_ptr<bus::BusPresence> bus)
    : sources_(std::move(sources)), bus_(std::move(bus)) {}

Presence SessionPresence::read(std::chrono::minutes away_after) {
    Presence now;
    for (const auto& source : sources_) {
        if (!now.idle) {
            now.idle = source->idle(away_after);
        }
        now.fullscreen = now.fullscreen || source->fullscreen().value_or(false);
    }
    now.locked = bus_->locked();
    now.do_not_disturb = bus_->do_not_disturb();
    return now;
}

}  // namespace platform
