// platform::run for the GTK backend: single instance, GTK start-up and the
// event loop.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "identity/identity.h"
#include "platform/gtk/desktop_session.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/gtk_start.h"
#include "platform/gtk/main_loop.h"
#include "platform/gtk/test_hook.h"
#include "platform/gtk/view_host_program.h"
#include "platform/linux/autostart.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/xdg_dirs.h"
#include "platform/viewhost/remote_shell.h"

namespace platform {

int run(const AppHooks& hooks) {
    Role role = Role::primary;
    const std::unique_ptr<SingleInstance> instance =
        SingleInstance::acquire(xdg::runtime_dir(), identity::kAppId, role, hooks.message);
    if (role == Role::handed_over) {
        return 0;
    }
    if (!hooks.may_start) {
        std::fprintf(stderr, "%s: not running\n", identity::kPackageName);
        return 1;
    }

    const WindowBackend backend = gtk::choose_backend(hooks.window_backend);
    result::Result<std::string> icon = gtk::start_gtk_without_gl();
    if (!icon) {
        std::fprintf(stderr, "%s: %s\n", identity::kProductName, icon.error().c_str());
        return 1;
    }

    const std::filesystem::path executable = xdg::running_executable().value_or("");
    gtk::MainLoop loop;
    gtk::GtkDesktop desktop(loop, {std::move(*icon), identity::kAppId, identity::kProductName,
                                   gtk::session_presence(), gtk::working_point(backend)});
    viewhost::RemoteShell::Config remote{
        [program = gtk::find_view_host(executable)] { return viewhost::start_host(program); }};
    gtk::apply_test_timing(remote);
    viewhost::RemoteShell shell(desktop, std::move(remote));
    desktop.set_dialog_parent([&shell] { return shell.dialog_parent(); });
    const gtk::TestHookPtr test_hook = gtk::start_test_hook(shell);
    bool set_up = false;
    const int status = loop.run([&] {
        if (hooks.setup && !hooks.setup(shell)) {
            std::fprintf(stderr, "%s: start-up failed\n", identity::kProductName);
            return false;
        }
        set_up = true;
        if (instance) {
            instance->listen([&hooks](std::string_view message) {
                if (hooks.on_second_launch) {
                    hooks.on_second_launch(message);
                }
            });
        }
        return true;
    });
    if (set_up && hooks.teardown) {
        hooks.teardown();
    }
    return status;
}

}  // namespace platform
