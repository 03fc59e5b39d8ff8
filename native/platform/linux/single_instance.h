// One running instance per user: the first launch listens on a Unix socket
// in a private directory under the runtime dir; later launches hand over to
// it and exit.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace platform {

enum class Role {
    primary,      // this process runs the application
    handed_over,  // the running instance was told; this process should exit 0
};

class SingleInstance {
  public:
    // Takes the per-user slot <runtime_dir>/<app_id>, or tells its holder
    // about this launch with `message` (a lower-case word, optionally a space
    // and a number: "activate", "pause 30"). Returns the slot when `role` is primary and nullptr
    // when it is handed_over. Never refuses to start: when the socket
    // machinery does not work (no runtime dir, a foreign or unusable
    // directory, a holder that does not answer) the result is a primary that
    // does not listen. Blocks for at most a few seconds; call it before the
    // event loop runs.
    static std::unique_ptr<SingleInstance> acquire(const std::filesystem::path& runtime_dir,
                                                   std::string_view app_id, Role& role,
                                                   std::string_view message = "activate");

    // Stops listening and removes the socket; the lock is released with it.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Calls `on_message` with the message of every later launch of the same
    // user, on the thread running GLib's default main context. Connections
    // from other users, and anything but one well-formed message line, are
    // closed unanswered. Call once.
    void listen(std::function<void(std::string_view message)> on_message);

    // Whether later launches can reach this instance.
    bool reachable() const;

  private:
    struct Impl;
    explicit SingleInstance(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
