#include "platform/gtk/tray_sni.h"

#include <unistd.h>

#include <vector>

namespace platform::gtk {
namespace {

constexpr const char* kObjectPath = "/StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// A watcher says when a host comes; KDE's also when one goes.
constexpr const char* kHostSignals[] = {"StatusNotifierHostRegistered",
                                        "StatusNotifierHostUnregistered"};
// Registration waits until the menu object answers, and a refused one is
// tried again: a watcher owns its name a moment before it serves its object,
// and the menu is exported asynchronously. After the last attempt the item
// registers regardless, and only a refusal then means no host.
constexpr int kRegisterAttempts = 25;
constexpr guint kRegisterRetryMs = 200;

constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewTitle"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node->interfaces[0];
}

// One (width, height, ARGB32 bytes in network byte order, not premultiplied).
GVariant* pixmap_list(GdkPixbuf* icon) {
    const int width = gdk_pixbuf_get_width(icon);
    const int height = gdk_pixbuf_get_height(icon);
    const int channels = gdk_pixbuf_get_n_channels(icon);
    const bool alpha = gdk_pixbuf_get_has_alpha(icon);
    const int stride = gdk_pixbuf_get_rowstride(icon);
    const guchar* pixels = gdk_pixbuf_read_pixels(icon);
    std::vector<guchar> argb;
    argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += channels) {
            argb.insert(argb.end(), {alpha ? p[3] : guchar{0xff}, p[0], p[1], p[2]});
        }
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    g_variant_builder_add(&list, "(ii@ay)", width, height, bytes);
    return g_variant_ref_sink(g_variant_builder_end(&list));
}

GVariant* no_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::create(GDBusConnection* connection,
                                                               const Properties& properties,
                                                               Callbacks callbacks) {
    static int serial = 0;
    std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem());
    item->connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
    item->cancellable_ = g_cancellable_new();
    item->pixmaps_ = pixmap_list(properties.icon);
    item->id_ = properties.id;
    item->title_ = properties.title;
    item->tooltip_ = properties.tooltip;
    item->menu_path_ = properties.menu_path;
    item->bus_name_ =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    item->callbacks_ = std::move(callbacks);

    static const GDBusInterfaceVTable vtable = {
        &StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
    item->object_id_ = g_dbus_connection_register_object(connection, kObjectPath, interface_info(),
                                                         &vtable, item.get(), nullptr, nullptr);
    if (item->object_id_ == 0) {
        return nullptr;
    }
    for (const char* signal : kHostSignals) {
        item->host_subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            connection, kWatcher, kWatcher, signal, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &StatusNotifierItem::on_host_changed, item.get(), nullptr));
    }
    item->own_id_ = g_bus_own_name_on_connection(
        connection, item->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
        &StatusNotifierItem::on_name_acquired, &StatusNotifierItem::on_name_lost, item.get(),
        nullptr);
    return item;
}

StatusNotifierItem::~StatusNotifierItem() {
    if (cancellable_ != nullptr) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (retry_id_ != 0) {
        g_source_remove(retry_id_);
    }
    for (guint subscription : host_subscriptions_) {
        g_dbus_connection_signal_unsubscribe(connection_, subscription);
    }
    if (watch_id_ != 0) {
        g_bus_unwatch_name(watch_id_);
    }
    if (own_id_ != 0) {
        g_bus_unown_name(own_id_);
    }
    if (object_id_ != 0) {
        g_dbus_connection_unregister_object(connection_, object_id_);
    }
    if (pixmaps_ != nullptr) {
        g_variant_unref(pixmaps_);
    }
    if (connection_ != nullptr) {
        g_object_unref(connection_);
    }
}

void StatusNotifierItem::set_tooltip(const std::string& text) {
    if (text != tooltip_) {
        tooltip_ = text;
        emit("NewToolTip");
    }
}

void StatusNotifierItem::set_title(const std::string& title) {
    if (title != title_) {
        title_ = title;
        emit("NewTitle");
    }
}

void StatusNotifierItem::set_icon(GdkPixbuf* icon) {
    g_variant_unref(pixmaps_);
    pixmaps_ = pixmap_list(icon);
    emit("NewIcon");
}

void StatusNotifierItem::emit(const char* signal) {
    g_dbus_connection_emit_signal(connection_, nullptr, kObjectPath, "org.kde.StatusNotifierItem",
                                  signal, nullptr, nullptr);
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const std::string_view name = method;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // A host that calls ContextMenu shows no dbusmenu of its own; the menu
    // stays a right-click affair and never opens the settings window.
    if (name == "Activate" && self->callbacks_.on_activate) {
        self->callbacks_.on_activate();
    } else if (name == "ContextMenu" && self->callbacks_.on_context_menu) {
        gint x = 0;
        gint y = 0;
        g_variant_get(parameters, "(ii)", &x, &y);
        self->callbacks_.on_context_menu(x, y);
    }
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar* property, GError**,
                                              gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const std::string_view name = property;
    if (name == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (name == "Id") {
        return g_variant_new_string(self->id_.c_str());
    }
    if (name == "Title") {
        return g_variant_new_string(self->title_.c_str());
    }
    if (name == "Status") {
        return g_variant_new_string("Active");
    }
    if (name == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (name == "IconPixmap") {
        return g_variant_ref(self->pixmaps_);
    }
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
        return no_pixmaps();
    }
    if (name == "ItemIsMenu") {
        return g_variant_new_boolean(FALSE);
    }
    if (name == "Menu") {
        return g_variant_new_object_path(self->menu_path_.c_str());
    }
    if (name == "ToolTip") {
        return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), self->tooltip_.c_str(), "");
    }
    // The remaining names (icon theme path, icon names, movie) are empty.
    return g_variant_new_string("");
}

void StatusNotifierItem::on_name_acquired(GDBusConnection* connection, const gchar*,
                                          gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (self->watch_id_ == 0) {
        self->watch_id_ =
            g_bus_watch_name_on_connection(connection, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &StatusNotifierItem::on_watcher_appeared,
                                           &StatusNotifierItem::on_watcher_vanished, self, nullptr);
    }
}

void StatusNotifierItem::on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<StatusNotifierItem*>(data)->report(false);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*,
                                             gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->attempts_ = 0;
    self->registered_ = false;
    self->register_with_watcher();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (self->retry_id_ != 0) {
        g_source_remove(self->retry_id_);
        self->retry_id_ = 0;
    }
    self->registered_ = false;
    self->report(false);
}

void StatusNotifierItem::register_with_watcher() {
    ++attempts_;
    g_dbus_connection_call(connection_, g_dbus_connection_get_unique_name(connection_),
                           menu_path_.c_str(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "com.canonical.dbusmenu", "Version"), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           &StatusNotifierItem::on_menu_reply, this);
}

void StatusNotifierItem::on_menu_reply(GObject* connection, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the item is gone
    }
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (reply == nullptr && self->attempts_ < kRegisterAttempts) {
        self->retry_id_ = g_timeout_add(kRegisterRetryMs, &StatusNotifierItem::on_retry, self);
        return;
    }
    g_dbus_connection_call(
        self->connection_, kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
        g_variant_new("(s)", self->bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        self->cancellable_, &StatusNotifierItem::on_register_reply, self);
}

void StatusNotifierItem::on_register_reply(GObject* connection, GAsyncResult* result,
                                           gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (reply != nullptr) {
        self->registered_ = true;
        self->ask_for_host();
    } else if (self->attempts_ < kRegisterAttempts) {
        self->retry_id_ = g_timeout_add(kRegisterRetryMs, &StatusNotifierItem::on_retry, self);
    } else {
        self->report(false);
    }
}

gboolean StatusNotifierItem::on_retry(gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->retry_id_ = 0;
    self->register_with_watcher();
    return G_SOURCE_REMOVE;
}

void StatusNotifierItem::on_host_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar*, GVariant*, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (self->registered_) {
        self->ask_for_host();
    }
}

void StatusNotifierItem::ask_for_host() {
    g_dbus_connection_call(connection_, kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties",
                           "Get", g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           &StatusNotifierItem::on_host_reply, this);
}

void StatusNotifierItem::on_host_reply(GObject* connection, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (!self->registered_) {
        return;  // the watcher went away meanwhile
    }
    // A watcher that cannot tell is believed to have a host: it took the item.
    bool hosted = true;
    if (reply != nullptr) {
        g_autoptr(GVariant) value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            hosted = g_variant_get_boolean(value);
        }
    }
    self->report(hosted);
}

void StatusNotifierItem::report(bool hosted) {
    if (callbacks_.on_hosted) {
        callbacks_.on_hosted(hosted);
    }
}

}  // namespace platform::gtk
