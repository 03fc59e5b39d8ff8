#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "core/app.h"
#include "core/windows.h"
#include "platform/assets/assets.h"

namespace app {

namespace {

// The packed web UI must be intact before anything is shown from it.
void* check_context(void* ok) {
    const platform::assets::Table& table = platform::assets::embedded();
    *static_cast<bool*>(ok) = table.valid() && table.find("/index.html") != nullptr;
    return nullptr;
}

// Runs the check on a thread of its own with a fixed 8 MiB stack, so start-up
// does not depend on the main thread's stack limit.
bool produce_context() {
    bool ok = false;
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8 << 20) != 0 ||
        pthread_create(&thread, &attr, check_context, &ok) != 0) {
        std::fputs("failed to start the application context thread\n", stderr);
        std::abort();
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    return ok;
}

}  // namespace

int run() {
    if (!produce_context()) {
        std::fputs("error while running application: generated application context failed during creation\n",
                   stderr);
        return 101;
    }
    // Never destroyed: teardown ends its threads while the shell still
    // exists, and nothing after it needs the rest.
    static Running& running = *new Running;
    platform::AppHooks hooks;
    hooks.setup = [](platform::Shell& shell) { return setup(shell, running, start_scheduler); };
    hooks.teardown = [] { teardown(running); };
    hooks.on_second_launch = [] {
        if (running.handle) {
            windows::show_settings_async(*running.handle);
        }
    };
    return platform::run(hooks);
}

}  // namespace app
