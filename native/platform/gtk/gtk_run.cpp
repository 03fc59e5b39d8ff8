// platform::run for the GTK backend: the application context, single
// instance, GTK start-up and the event loop.
#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <optional>

#include "core/identity.h"
#include "platform/assets/assets.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/xdg_dirs.h"
#ifdef BLINKER_TEST_HOOKS
#include "platform/gtk/test_hook.h"
#endif

namespace platform {
namespace {

constexpr const char* kIconPath = "/128x128.png";

// What the executable carries: the web UI and the application icon, checked
// before anything starts.
struct Context {
    std::string icon_png;
};

std::optional<Context> produce_context() {
    const assets::Table& web_ui = assets::embedded();
    const assets::Table& icons = assets::icons();
    if (!web_ui.valid() || web_ui.find("/index.html") == nullptr || !icons.valid()) {
        return std::nullopt;
    }
    const assets::Entry* icon = icons.find(kIconPath);
    std::optional<std::string> png = icon ? icons.read(*icon) : std::nullopt;
    if (!png) {
        return std::nullopt;
    }
    return Context{std::move(*png)};
}

// The context is produced on a thread of its own with an 8 MiB stack.
std::optional<Context> produce_context_on_thread() {
    struct Job {
        std::optional<Context> result;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8u << 20);
    pthread_t thread;
    const int failed = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            static_cast<Job*>(data)->result = produce_context();
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        std::fprintf(stderr, "%s: cannot start the thread that produces the application context\n",
                     identity::kProductName);
        std::abort();
    }
    pthread_join(thread, nullptr);
    return std::move(job.result);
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
    std::optional<Context> context = produce_context_on_thread();
    if (!context) {
        std::fprintf(stderr, "%s: the generated application context failed during creation\n",
                     identity::kProductName);
        return 101;
    }

    Role role = Role::primary;
    const std::unique_ptr<SingleInstance> instance =
        SingleInstance::acquire(xdg::runtime_dir(), identity::kAppId, role);
    if (role == Role::handed_over) {
        return 0;
    }

    // Windows on Wayland can neither place themselves nor stay above others;
    // XWayland lets them.
    gdk_set_allowed_backends("x11,*");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the display\n", identity::kProductName);
        return 1;
    }
    g_set_prgname(identity::kPackageName);
    g_set_application_name(identity::kProductName);
    set_default_icon(context->icon_png);

    gtk::GtkShell shell(
        {assets::embedded(), std::move(context->icon_png), identity::kAppId, identity::kProductName});
#ifdef BLINKER_TEST_HOOKS
    gtk::TestHook test_hook(shell);
#endif
    const int status = shell.run([&] {
        if (hooks.setup && !hooks.setup(shell)) {
            std::fprintf(stderr, "%s: start-up failed\n", identity::kProductName);
            return false;
        }
        if (instance) {
            instance->listen([&hooks] {
                if (hooks.on_second_launch) {
                    hooks.on_second_launch();
                }
            });
        }
        return true;
    });
    return status;
}

}  // namespace platform
