// What the X server says about the user: the time since the last input
// (MIT-SCREEN-SAVER) and whether the active window is full screen on the
// primary monitor (EWMH properties, RandR monitors). Talks over an XCB
// connection of its own, never the toolkit's, so any thread may ask.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::x11 {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Whether `window` covers more than half of `monitor`.
bool covers_most_of(const Rect& window, const Rect& monitor);

class X11Presence {
  public:
    // Connects to $DISPLAY at the first read, and again after the connection
    // breaks.
    X11Presence();
    ~X11Presence();
    X11Presence(const X11Presence&) = delete;
    X11Presence& operator=(const X11Presence&) = delete;

    // Both thread-safe. nullopt / false without an X server.
    std::optional<std::chrono::milliseconds> idle();
    bool fullscreen();

  private:
    struct Connection;
    Connection* connection();

    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform::x11
