#include "platform/linux/session_presence.h"

namespace platform {

SessionPresence::SessionPresence(std::vector<std::shared_ptr<PresenceSource>> sources,
                                 std::shared_ptr<bus::BusPresence> bus,
                                 std::shared_ptr<CallSource> calls)
    : sources_(std::move(sources)), bus_(std::move(bus)), calls_(std::move(calls)) {}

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
    now.in_call = calls_ && calls_->in_call();
    return now;
}

}  // namespace platform
