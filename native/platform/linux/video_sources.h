// What PipeWire tells of its video nodes: a camera and a screen-cast stream
// (as xdg-desktop-portal's backends make one) are each a node of class
// "Video/Source", which runs while a program takes its frames.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct VideoNode {
    std::string media_class{};  // "Video/Source", "Stream/Input/Video", ...
    bool running = false;       // streaming (else idle, suspended or failed)
};

// Whether `node` is a camera or a shared screen that a program is taking
// frames from.
bool video_source_in_use(const VideoNode& node);

// The video nodes of the session's PipeWire daemon; nullopt when none
// answers within `timeout`. Safe from any thread. Each ask is a connection
// of its own: PipeWire tells every change to every connected client, which
// between asks would wake this program or pile up unread.
std::optional<std::vector<VideoNode>> pipewire_video_nodes(std::chrono::milliseconds timeout);

}  // namespace platform
