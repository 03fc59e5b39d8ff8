// Runs GLib's default main context until a condition holds, for tests that
// drive GTK, WebKit or D-Bus from the test's own thread.
#pragma once

#include <glib.h>

// Returns whether `done` holds; a long guard turns a hang into a failure
// instead of a timing assumption.
template <typename Pred>
bool run_until(Pred done, guint guard_seconds = 60) {
    bool expired = false;
    const guint guard = g_timeout_add_seconds(
        guard_seconds,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!expired) {
        g_source_remove(guard);
    }
    return done();
}
