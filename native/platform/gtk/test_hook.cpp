#include "platform/gtk/test_hook.h"

#include <nlohmann/json.hpp>

#include <string>

#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/gtk_window.h"

namespace platform::gtk {
namespace {

constexpr const char* kBusName = "com.velno_blinker.Test";
constexpr const char* kObjectPath = "/com/velno_blinker/Test";
constexpr const char* kIntrospection = R"(<node>
  <interface name="com.velno_blinker.Test">
    <method name="ListWindows">
      <arg type="s" name="windows" direction="out"/>
    </method>
    <method name="Eval">
      <arg type="s" name="label" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="s" name="json" direction="out"/>
    </method>
    <method name="Navigate">
      <arg type="s" name="label" direction="in"/>
      <arg type="s" name="uri" direction="in"/>
      <arg type="s" name="outcome" direction="out"/>
    </method>
  </interface>
</node>)";

std::string list_windows(const GtkShell& shell) {
    nlohmann::json list = nlohmann::json::array();
    for (GtkShellWindow* window : shell.windows()) {
        const WindowState s = window->state();
        list.push_back({{"label", s.label},
                        {"title", s.title},
                        {"visible", s.visible},
                        {"focused", s.focused},
                        {"above", s.above},
                        {"minimized", s.minimized},
                        {"x", s.x},
                        {"y", s.y},
                        {"width", s.width},
                        {"height", s.height}});
    }
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

GtkShellWindow* find(GtkShell& shell, const char* label) {
    return static_cast<GtkShellWindow*>(shell.find_window(label));
}

void return_string(GDBusMethodInvocation* invocation, const std::string& text) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", text.c_str()));
}

}  // namespace

TestHook::TestHook(GtkShell& shell) : shell_(shell) {
    owner_id_ = g_bus_own_name(G_BUS_TYPE_SESSION, kBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
                               on_bus_acquired, nullptr, nullptr, this, nullptr);
}

TestHook::~TestHook() {
    if (registration_id_ != 0) {
        g_dbus_connection_unregister_object(connection_, registration_id_);
    }
    g_bus_unown_name(owner_id_);
    if (connection_ != nullptr) {
        g_object_unref(connection_);
    }
}

void TestHook::on_bus_acquired(GDBusConnection* connection, const gchar*, gpointer data) {
    auto* self = static_cast<TestHook*>(data);
    static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    self->connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
    self->registration_id_ = g_dbus_connection_register_object(
        connection, kObjectPath, node->interfaces[0], &vtable, self, nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

void TestHook::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<TestHook*>(data);
    if (g_strcmp0(method, "ListWindows") == 0) {
        return_string(invocation, list_windows(self->shell_));
        return;
    }
    const gchar* label = nullptr;
    const gchar* text = nullptr;
    g_variant_get(parameters, "(&s&s)", &label, &text);
    GtkShellWindow* window = find(self->shell_, label);
    if (window == nullptr) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "com.velno_blinker.Test.Error.NoWindow", label);
        return;
    }
    if (g_strcmp0(method, "Eval") == 0) {
        window->view().call_async_function(
            text, [invocation](std::optional<std::string> json, std::string error) {
                if (json) {
                    return_string(invocation, *json);
                } else {
                    g_dbus_method_invocation_return_dbus_error(
                        invocation, "com.velno_blinker.Test.Error.Script", error.c_str());
                }
            });
    } else {
        window->view().try_navigation(
            text, [invocation](std::string outcome) { return_string(invocation, outcome); });
    }
}

}  // namespace platform::gtk
