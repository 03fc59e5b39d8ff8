// Starts the view host program with one end of a socket pair as its fd 3.
// The host gets SIGKILL when the process that started it dies, so a host
// (and, through their own sockets, its web processes) never outlives us.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace platform::viewhost {

// The host's descriptor number for its end of the socket.
inline constexpr int kHostSocketFd = 3;

struct StartedHost {
    pid_t pid;
    int socket;  // our end; close-on-exec
};

// Thread-safe apart from the usual fork caveats (only async-signal-safe calls
// run between fork and exec). The child is reaped by GLib's child watch.
std::optional<StartedHost> start_host(const std::filesystem::path& program);

}  // namespace platform::viewhost
