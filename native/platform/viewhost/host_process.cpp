#include "platform/viewhost/host_process.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace platform::viewhost {

std::optional<StartedHost> start_host(const std::filesystem::path& program) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::perror("view host socket");
        return std::nullopt;
    }
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent died before the line above took effect.
        if (getppid() != parent) {
            _exit(127);
        }
        if (ends[1] == kHostSocketFd) {
            fcntl(kHostSocketFd, F_SETFD, 0);
        } else if (dup2(ends[1], kHostSocketFd) < 0) {
            _exit(127);
        }
        execve(argv[0], argv, environ);
        _exit(127);
    }
    close(ends[1]);
    if (pid < 0) {
        std::perror("view host");
        close(ends[0]);
        return std::nullopt;
    }
    // Reaps the host whenever it ends; nothing else waits for it.
    g_child_watch_add(
        pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    return StartedHost{pid, ends[0]};
}

}  // namespace platform::viewhost
