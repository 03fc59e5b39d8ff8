// When a full-screen window counts as covering the primary monitor.
#include <gtest/gtest.h>

#include "platform/x11/x11_presence.h"

namespace {

using platform::x11::Rect;

TEST(CoversMostOf, AWindowCoversAMonitorWhenItHidesMoreThanHalfOfIt) {
    const Rect left{0, 0, 1280, 800};
    const Rect right{1280, 0, 1280, 800};
    struct Case {
        Rect window;
        Rect monitor;
        bool covers;
    };
    const Case cases[] = {
        {{0, 0, 1280, 800}, left, true},       // exactly
        {{-10, -30, 1300, 860}, left, true},   // frame hanging over
        {{0, 0, 2560, 800}, left, true},       // across both monitors
        {{0, 0, 2560, 800}, right, true},      // from the other side
        {{1280, 0, 1280, 800}, left, false},   // the other monitor
        {{1280, 0, 1280, 800}, right, true},   // a monitor away from the origin
        {{0, 0, 640, 800}, left, false},       // exactly half
        {{0, 0, 641, 800}, left, true},        // just more
        {{640, 400, 1280, 800}, left, false},  // a quarter
        {{-1280, 0, 1280, 800}, left, false},  // touching at an edge
        {{100, 100, 0, 0}, left, false},       // empty
        {{0, 0, 65535, 65535}, left, true},    // no overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.window.x << "," << c.window.y << " " << c.window.width << "x"
                     << c.window.height << " on the monitor at " << c.monitor.x);
        EXPECT_EQ(platform::x11::covers_most_of(c.window, c.monitor), c.covers);
    }
}

}  // namespace
