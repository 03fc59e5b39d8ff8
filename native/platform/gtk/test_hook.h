// Test builds only (BLINKER_TEST_HOOKS): a D-Bus object on the session bus
// through which end-to-end tests look at the windows and run script in pages.
//
//   bus name    com.velno_blinker.Test
//   object      /com/velno_blinker/Test
//   interface   com.velno_blinker.Test
//     ListWindows() -> s   JSON array: { label, title, visible, focused, above,
//                          minimized, x, y, width, height } (logical pixels)
//     Eval(s label, s body) -> s
//                          runs `body` as an async function in the window's
//                          page; the JSON text of its result, or the error
//                          com.velno_blinker.Test.Error.Script with the
//                          rejection's text
//     Navigate(s label, s uri) -> s
//                          asks the window's view to load `uri`; "allowed"
//                          or "refused" by the navigation policy
//   A label with no window gives com.velno_blinker.Test.Error.NoWindow.
#pragma once

#include <gio/gio.h>

#include "platform/viewhost/view_probe.h"

namespace platform::gtk {

class TestHook {
  public:
    explicit TestHook(viewhost::ViewProbe& probe);
    ~TestHook();
    TestHook(const TestHook&) = delete;
    TestHook& operator=(const TestHook&) = delete;

  private:
    static void on_bus_acquired(GDBusConnection* connection, const gchar*, gpointer data);
    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer data);

    viewhost::ViewProbe& probe_;
    guint owner_id_ = 0;
    guint registration_id_ = 0;
    GDBusConnection* connection_ = nullptr;
};

}  // namespace platform::gtk
