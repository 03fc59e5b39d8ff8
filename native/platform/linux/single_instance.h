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
    // about this launch. Returns the slot when `role` is primary and nullptr
    // when it is handed_over. Never refuses to start: when the socket
    // machinery does not work (no runtime dir, a foreign or unusable
    // directory, a holder that does not answer) the result is a primary that
    // does not listen. Blocks for at most a few seconds; call it before the
    // event loop runs.
    static std::unique_ptr<SingleInstance> acquire(const std::filesystem::path& runtime_dir,
                                                   std::string_view app_id, Role& role);

    // Stops listening and removes the socket; the lock is released with it.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Calls `on_second_launch` on the thread running GLib's default main
    // context, once for every later launch of the same user. Connections from
    // other users are closed unread. Call once.
    void listen(std::function<void()> on_second_launch);

    // Whether later launches can reach this instance.
    bool reachable() const;

private:
    struct Impl;
    explicit SingleInstance(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
