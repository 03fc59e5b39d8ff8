// One end of the view host's socket on the GLib main loop: sends JSON
// objects as frames without blocking (a full socket queues them), and hands
// each received object to `on_message`. Main thread only.
#pragma once

#include <glib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/viewhost/frame.h"

namespace platform::viewhost {

class Channel {
  public:
    using MessageHandler = std::function<void(const nlohmann::json& message)>;
    // The peer closed its end, died, or sent what is not a frame; the reason
    // is empty for a clean end. Called once; the channel sends nothing after.
    using ClosedHandler = std::function<void(const std::string& reason)>;

    // Takes `fd`, a connected stream socket, and closes it when destroyed.
    Channel(int fd, MessageHandler on_message, ClosedHandler on_closed);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void send(const nlohmann::json& message);
    bool open() const { return fd_ >= 0; }

  private:
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);
    static gboolean on_writable(gint fd, GIOCondition condition, gpointer data);
    void flush();
    void shut(const std::string& reason);

    int fd_;
    MessageHandler on_message_;
    ClosedHandler on_closed_;
    FrameReader reader_;
    std::string outgoing_;
    guint read_source_ = 0;
    guint write_source_ = 0;
};

}  // namespace platform::viewhost
