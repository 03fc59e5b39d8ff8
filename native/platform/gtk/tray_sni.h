// The tray's StatusNotifierItem on the session bus, its registration with
// the StatusNotifierWatcher and whether the watcher has a host to show it.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::gtk {

class StatusNotifierItem {
  public:
    struct Properties {
        std::string id;
        std::string title;
        std::string tooltip;
        GdkPixbuf* icon = nullptr;  // not kept
        std::string menu_path;      // dbusmenu object on the same connection
    };
    struct Callbacks {
        std::function<void()> on_activate;                  // primary click
        std::function<void(int x, int y)> on_context_menu;  // host cannot show the menu
        // Whether a host shows the item: true while a watcher holds it and
        // has a host registered; false when no watcher runs, it refused the
        // item for good, has no host or went away. Called at every answer,
        // not before the first.
        std::function<void(bool)> on_hosted;
    };

    // Exports the item on `connection` and keeps it registered with every
    // watcher that appears. nullptr when the object cannot be exported.
    static std::unique_ptr<StatusNotifierItem> create(GDBusConnection* connection,
                                                      const Properties& properties,
                                                      Callbacks callbacks);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Hosts hear of a change through NewToolTip.
    void set_tooltip(const std::string& text);
    // Hosts hear of a change through NewTitle.
    void set_title(const std::string& title);
    // Replaces the icon (not kept); hosts hear of it through NewIcon.
    void set_icon(GdkPixbuf* icon);

    // The well-known bus name the item is registered under.
    const std::string& bus_name() const { return bus_name_; }

  private:
    StatusNotifierItem() = default;

    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* name, GError** error, gpointer self);
    static void on_name_acquired(GDBusConnection*, const gchar*, gpointer self);
    static void on_name_lost(GDBusConnection*, const gchar*, gpointer self);
    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
    static void on_menu_reply(GObject* connection, GAsyncResult* result, gpointer self);
    static void on_register_reply(GObject* connection, GAsyncResult* result, gpointer self);
    static gboolean on_retry(gpointer self);
    static void on_host_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant*, gpointer self);
    static void on_host_reply(GObject* connection, GAsyncResult* result, gpointer self);
    void register_with_watcher();
    void ask_for_host();
    void report(bool hosted);
    void emit(const char* signal);

    GDBusConnection* connection_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    GVariant* pixmaps_ = nullptr;
    std::string id_;
    std::string title_;
    std::string tooltip_;
    std::string menu_path_;
    std::string bus_name_;
    Callbacks callbacks_;
    guint object_id_ = 0;
    guint own_id_ = 0;
    guint watch_id_ = 0;
    guint retry_id_ = 0;
    std::vector<guint> host_subscriptions_;
    int attempts_ = 0;
    bool registered_ = false;  // with the watcher now on the bus
};

}  // namespace platform::gtk
