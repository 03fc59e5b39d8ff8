// The view host: a process of its own for the windows and their web views, so
// the web engine's libraries never load into the tray process. The tray
// process starts it with its end of a socket as fd 3 and ends it by closing
// that socket; it also dies with the tray process (parent-death signal).
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "identity/identity.h"
#include "platform/assets/assets.h"
#include "platform/gtk/gtk_start.h"
#include "platform/gtk/gtk_window_shell.h"
#include "platform/gtk/main_loop.h"
#include "platform/viewhost/channel.h"
#include "platform/viewhost/host_process.h"
#include "platform/viewhost/view_host.h"
#ifdef BLINKER_TEST_HOOKS
#include "platform/gtk/gtk_view_probe.h"
#endif

using namespace platform;

int main() {
    struct stat socket_info;
    if (fstat(viewhost::kHostSocketFd, &socket_info) != 0 || !S_ISSOCK(socket_info.st_mode)) {
        std::fprintf(stderr, "%s's view host runs only when %s starts it\n", identity::kProductName,
                     identity::kPackageName);
        return 2;
    }
    if (const result::Result<std::string> started = gtk::start_gtk(); !started) {
        std::fprintf(stderr, "%s: %s\n", identity::kProductName, started.error().c_str());
        return 1;
    }

    gtk::MainLoop loop;
    std::optional<viewhost::ViewHost> host;
    gtk::GtkWindowShell shell(loop, assets::embedded(), [&host] {
        if (host) {
            host->windows_changed();
        }
    });
    bool connected = true;
    viewhost::Channel channel(
        viewhost::kHostSocketFd, [&host](const nlohmann::json& message) { host->handle(message); },
        [&](const std::string& reason) {
            if (!reason.empty()) {
                std::fprintf(stderr, "view host: the tray process sent %s\n", reason.c_str());
            }
            connected = false;
            loop.request_exit(0);
        });
    // The last window's close asks to exit; the host stays while connected.
    loop.set_exit_filter([&connected] { return !connected; });
#ifdef BLINKER_TEST_HOOKS
    gtk::GtkViewProbe probe(shell);
    gtk::GtkViewProbe* probe_pointer = &probe;
#else
    viewhost::ViewProbe* probe_pointer = nullptr;
#endif
    host.emplace(
        shell,
        [&channel](const viewhost::protocol::FromHost& message) {
            channel.send(viewhost::protocol::write(message));
        },
        [&shell] { return shell.in_use(); }, probe_pointer);
    const int status = loop.run([] { return true; });
    // Calls still waiting are settled while their views exist.
    host.reset();
    return status;
}
