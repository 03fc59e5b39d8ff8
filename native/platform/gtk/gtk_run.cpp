// platform::run for the GTK backend: single instance, GTK start-up and the
// event loop.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/identity.h"
#include "platform/assets/assets.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/webview.h"
#include "platform/linux/autostart.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/xdg_dirs.h"
#ifdef BLINKER_TEST_HOOKS
#include "platform/gtk/test_hook.h"
#endif

namespace platform {
namespace {

constexpr const char* kIconPath = "/128x128.png";

// The application icon as PNG bytes; empty when the packed icons lack it.
std::string icon_png() {
    const assets::Table& icons = assets::icons();
    const assets::Entry* icon = icons.valid() ? icons.find(kIconPath) : nullptr;
    return icon ? icons.read(*icon).value_or("") : "";
}

void set_default_icon(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
    }
    g_object_unref(loader);
}

}  // namespace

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

    // Windows on Wayland can neither place themselves nor stay above others;
    // XWayland lets them.
    gdk_set_allowed_backends("x11,*");
    // GDK's OpenGL set-up loads the system's GL driver (tens of MiB resident,
    // with the compiler some drivers link) into a process that mostly waits
    // in the tray; the web views draw without it. A GDK_GL of the user's wins.
    g_setenv("GDK_GL", "disable", FALSE);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the display\n", identity::kProductName);
        return 1;
    }
    g_set_prgname(identity::kPackageName);
    g_set_application_name(identity::kProductName);
    std::string icon = icon_png();
    if (!icon.empty()) {
        set_default_icon(icon);
    }

    gtk::ShellConfig config{assets::embedded(), std::move(icon), identity::kAppId,
                            identity::kProductName,
                            gtk::find_web_module(xdg::running_executable().value_or(""))};
#ifdef BLINKER_TEST_HOOKS
    // The end-to-end tests see a release without waiting a minute for it.
    if (const char* seconds = std::getenv("BLINKER_RELEASE_SECONDS")) {
        config.release_after = std::chrono::seconds(std::atoi(seconds));
    }
#endif
    gtk::GtkShell shell(std::move(config));
#ifdef BLINKER_TEST_HOOKS
    gtk::TestHook test_hook(shell);
#endif
    bool set_up = false;
    const int status = shell.run([&] {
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
