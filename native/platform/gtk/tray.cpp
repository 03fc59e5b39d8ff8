#include "platform/gtk/tray.h"

#include <gdk/gdkx.h>
#include <libdbusmenu-glib/server.h>
#include <libdbusmenu-gtk/parser.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/gtk/tray_icon.h"
#include "platform/gtk/tray_sni.h"
#include "platform/gtk/tray_xembed.h"

namespace platform::gtk {
namespace {

constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemIdKey = "blinker-tray-item";

// Pops the menu up where a host asked for it. GTK grabs the pointer for a
// menu with the event that triggered it, and a D-Bus call brings none.
void popup_at(GtkMenu* menu, int x, int y) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkDisplay* display = gdk_display_get_default();
    if (root == nullptr || display == nullptr) {
        return;
    }
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(root));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    trigger->button.x = trigger->button.x_root = x;
    trigger->button.y = trigger->button.y_root = y;
    gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
    const GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(menu, root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           trigger);
    gdk_event_free(trigger);
}

// The menu is a GtkMenu: the XEmbed icon pops it up and libdbusmenu-gtk
// mirrors it, relabels included, over com.canonical.dbusmenu.
class GtkTray final : public Tray {
  public:
    GtkTray(TrayOptions options, GdkPixbuf* icon)
        : options_(std::move(options)),
          tooltip_(options_.tooltip),
          title_(options_.tooltip),
          icon_(icon),
          paused_icon_(paused_variant(icon)),
          menu_(GTK_MENU(gtk_menu_new())) {
        g_object_ref_sink(menu_);
        append_items(menu_, options_.items);
        g_signal_connect_swapped(menu_, "popped-up", G_CALLBACK(&GtkTray::on_menu_opening), this);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus != nullptr) {
            export_on(bus);
            g_object_unref(bus);
        }
        // Without an item on the bus only the XEmbed icon can show, and
        // whether it does is known at once; with one, the item tells when it
        // is needed.
        if (!status_item_) {
            show_fallback(true);
            answered_ = true;
            first_answer_ = g_idle_add(&GtkTray::on_first_answer, this);
        }
    }

    ~GtkTray() override {
        if (first_answer_ != 0) {
            g_source_remove(first_answer_);
        }
        status_item_.reset();
        fallback_.reset();
        if (menu_root_ != nullptr) {
            g_signal_handlers_disconnect_by_data(menu_root_, this);
            g_object_unref(menu_root_);
        }
        if (menu_server_ != nullptr) {
            g_object_unref(menu_server_);
        }
        g_signal_handlers_disconnect_by_data(menu_, this);
        for (auto& [id, item] : items_) {
            g_signal_handlers_disconnect_by_data(item, this);
        }
        gtk_widget_destroy(GTK_WIDGET(menu_));
        g_object_unref(menu_);
        g_object_unref(paused_icon_);
        g_object_unref(icon_);
    }

    void set_label(const std::string& item_id, const std::string& label) override {
        if (auto found = items_.find(item_id); found != items_.end()) {
            gtk_menu_item_set_label(found->second, label.c_str());
        }
    }

    // libdbusmenu-gtk mirrors the widget's visibility as the item's "visible".
    void set_visible(const std::string& item_id, bool visible) override {
        if (auto found = items_.find(item_id); found != items_.end()) {
            gtk_widget_set_visible(GTK_WIDGET(found->second), visible);
        }
    }

    void set_tooltip(const std::string& text) override {
        tooltip_ = text;
        if (status_item_) {
            status_item_->set_tooltip(text);
        }
        if (fallback_) {
            fallback_->set_tooltip(text);
        }
    }

    void set_title(const std::string& title) override {
        title_ = title;
        if (status_item_) {
            status_item_->set_title(title);
        }
        if (fallback_) {
            fallback_->set_title(title);
        }
    }

    void set_paused(bool paused) override {
        if (paused == paused_) {
            return;
        }
        paused_ = paused;
        if (status_item_) {
            status_item_->set_icon(current_icon());
        }
        if (fallback_) {
            fallback_->set_icon(current_icon());
        }
    }

  private:
    GdkPixbuf* current_icon() const { return paused_ ? paused_icon_ : icon_; }

    // Items with children get a submenu; only the others report clicks, as
    // activating a submenu's item merely opens it.
    void append_items(GtkMenu* menu, const std::vector<TrayItem>& items) {
        for (const auto& item : items) {
            GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
            if (item.children.empty()) {
                g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strdup(item.id.c_str()),
                                       g_free);
                g_signal_connect(widget, "activate", G_CALLBACK(&GtkTray::on_item_activate), this);
            } else {
                GtkWidget* submenu = gtk_menu_new();
                append_items(GTK_MENU(submenu), item.children);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
            gtk_widget_show(widget);
            items_[item.id] = GTK_MENU_ITEM(widget);
        }
    }

    void export_on(GDBusConnection* bus) {
        menu_server_ = dbusmenu_server_new(kMenuPath);
        menu_root_ = dbusmenu_gtk_parse_menu_structure(GTK_WIDGET(menu_));
        dbusmenu_server_set_root(menu_server_, menu_root_);
        // A host asks AboutToShow, or reports "opened", before it shows the menu.
        g_signal_connect_swapped(menu_root_, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
                                 G_CALLBACK(&GtkTray::on_menu_opening), this);
        g_signal_connect(menu_root_, DBUSMENU_MENUITEM_SIGNAL_EVENT,
                         G_CALLBACK(&GtkTray::on_menu_event), this);
        StatusNotifierItem::Callbacks callbacks;
        callbacks.on_activate = [this] { activate(); };
        callbacks.on_context_menu = [this](int x, int y) { popup_at(menu_, x, y); };
        callbacks.on_hosted = [this](bool hosted) {
            hosted_ = hosted;
            show_fallback(!hosted);
            answered_ = true;
            tell_shown();
        };
        status_item_ = StatusNotifierItem::create(
            bus, {options_.id, title_, tooltip_, current_icon(), kMenuPath}, std::move(callbacks));
    }

    // An XEmbed tray lives on an X server: natively on Wayland there is none.
    void show_fallback(bool shown) {
        if (!shown || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
            fallback_.reset();
        } else if (!fallback_) {
            fallback_ = std::make_unique<XEmbedIcon>(
                current_icon(), title_, tooltip_, menu_, [this] { activate(); },
                [this] { tell_shown(); });
        }
    }

    // Whether a host shows the icon: the item's, or else a system tray the
    // XEmbed icon docks in. Told once answered, then at every change.
    void tell_shown() {
        if (!answered_) {
            return;
        }
        const bool shown = hosted_ || (fallback_ && fallback_->in_tray());
        if (shown == shown_) {
            return;
        }
        shown_ = shown;
        if (options_.on_shown) {
            options_.on_shown(shown);
        }
    }

    static gboolean on_first_answer(gpointer data) {
        auto* self = static_cast<GtkTray*>(data);
        self->first_answer_ = 0;
        self->tell_shown();
        return G_SOURCE_REMOVE;
    }

    void activate() {
        if (options_.on_activate) {
            options_.on_activate();
        }
    }

    static gboolean on_menu_opening(gpointer data) {
        auto* self = static_cast<GtkTray*>(data);
        if (self->options_.on_menu_opening) {
            self->options_.on_menu_opening();
        }
        return FALSE;
    }

    static gboolean on_menu_event(DbusmenuMenuitem*, const gchar* name, GVariant*, guint,
                                  gpointer data) {
        if (g_strcmp0(name, DBUSMENU_MENUITEM_EVENT_OPENED) == 0) {
            on_menu_opening(data);
        }
        return FALSE;
    }

    static void on_item_activate(GtkMenuItem* item, gpointer data) {
        auto* self = static_cast<GtkTray*>(data);
        const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
        if (self->options_.on_menu) {
            self->options_.on_menu(id);
        }
    }

    TrayOptions options_;  // its tooltip names the icon
    std::string tooltip_;
    std::string title_;
    GdkPixbuf* icon_;
    GdkPixbuf* paused_icon_;  // derived from icon_ once
    bool paused_ = false;
    GtkMenu* menu_;
    std::map<std::string, GtkMenuItem*> items_;
    DbusmenuServer* menu_server_ = nullptr;
    DbusmenuMenuitem* menu_root_ = nullptr;
    std::unique_ptr<StatusNotifierItem> status_item_;
    std::unique_ptr<XEmbedIcon> fallback_;
    bool answered_ = false;  // the item (or its absence) told whether it is hosted
    bool hosted_ = false;    // a host of the watcher shows the item
    std::optional<bool> shown_;
    guint first_answer_ = 0;
};

}  // namespace

std::unique_ptr<Tray> create_tray(TrayOptions options, std::span<const std::uint8_t> icon_png) {
    GdkPixbuf* icon = decode_png(icon_png);
    if (icon == nullptr) {
        return nullptr;
    }
    return std::make_unique<GtkTray>(std::move(options), icon);
}

}  // namespace platform::gtk
