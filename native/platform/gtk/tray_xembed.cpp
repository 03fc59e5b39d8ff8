#include "platform/gtk/tray_xembed.h"

#include <gdk/gdkx.h>

// GtkStatusIcon is deprecated, yet it is GTK's only XEmbed tray client.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace platform::gtk {

XEmbedIcon::XEmbedIcon(GdkPixbuf* icon, const std::string& title, const std::string& tooltip,
                       GtkMenu* menu, std::function<void()> on_activate,
                       std::function<void()> on_docking)
    : menu_(GTK_MENU(g_object_ref(menu))),
      on_activate_(std::move(on_activate)),
      on_docking_(std::move(on_docking)) {
    // Texts are set while the icon is hidden: a tooltip set on a visible
    // icon makes GTK query the window under the pointer, which may be a
    // tray's window that is being destroyed, and the X error ends the process.
    GtkStatusIcon* status_icon = gtk_status_icon_new_from_pixbuf(icon);
    status_icon_ = G_OBJECT(status_icon);
    gtk_status_icon_set_visible(status_icon, FALSE);
    gtk_status_icon_set_tooltip_text(status_icon, tooltip.c_str());
    gtk_status_icon_set_title(status_icon, title.c_str());
    g_signal_connect(status_icon, "button-press-event", G_CALLBACK(&XEmbedIcon::on_press), this);
    g_signal_connect(status_icon, "button-release-event", G_CALLBACK(&XEmbedIcon::on_release),
                     this);
    g_signal_connect(status_icon, "popup-menu", G_CALLBACK(&XEmbedIcon::on_popup_menu), this);
    g_signal_connect(status_icon, "notify::embedded", G_CALLBACK(&XEmbedIcon::on_embedded), this);
    gtk_status_icon_set_visible(status_icon, TRUE);
}

XEmbedIcon::~XEmbedIcon() {
    g_signal_handlers_disconnect_by_data(status_icon_, this);
    gtk_status_icon_set_visible(GTK_STATUS_ICON(status_icon_), FALSE);
    g_object_unref(status_icon_);
    gtk_menu_popdown(menu_);
    g_object_unref(menu_);
}

// On a shown icon GTK queries the window under the pointer, which may be a
// tray's window on its way out; the X error that brings is ignored here.
void XEmbedIcon::set_tooltip(const std::string& text) {
    gdk_error_trap_push();
    gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(status_icon_), text.c_str());
    gdk_error_trap_pop_ignored();
}

void XEmbedIcon::set_title(const std::string& title) {
    gtk_status_icon_set_title(GTK_STATUS_ICON(status_icon_), title.c_str());
}

void XEmbedIcon::set_icon(GdkPixbuf* icon) {
    gtk_status_icon_set_from_pixbuf(GTK_STATUS_ICON(status_icon_), icon);
}

// The XEmbed system tray protocol: a running tray owns the selection
// _NET_SYSTEM_TRAY_S<screen number>.
bool XEmbedIcon::in_tray() const {
    GtkStatusIcon* status_icon = GTK_STATUS_ICON(status_icon_);
    if (gtk_status_icon_is_embedded(status_icon)) {
        return true;
    }
    GdkScreen* screen = gtk_status_icon_get_screen(status_icon);
    GdkDisplay* display = gdk_screen_get_display(screen);
    if (!GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    const std::string selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    return XGetSelectionOwner(gdk_x11_display_get_xdisplay(display),
                              gdk_x11_get_xatom_by_name_for_display(display, selection.c_str())) !=
           None;
}

void XEmbedIcon::on_embedded(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<XEmbedIcon*>(data);
    if (self->on_docking_) {
        self->on_docking_();
    }
}

// Every press is taken here: GtkStatusIcon would activate on the press of
// the left button, but the icon acts on its release.
gboolean XEmbedIcon::on_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<XEmbedIcon*>(data);
    if (event->type == GDK_BUTTON_PRESS &&
        gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event))) {
        gtk_menu_popup_at_pointer(self->menu_, reinterpret_cast<GdkEvent*>(event));
    }
    return TRUE;
}

gboolean XEmbedIcon::on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<XEmbedIcon*>(data);
    if (event->button == GDK_BUTTON_PRIMARY && self->on_activate_) {
        self->on_activate_();
    }
    return TRUE;
}

// The keyboard's menu key on a focused tray icon.
void XEmbedIcon::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer data) {
    gtk_menu_popup_at_pointer(static_cast<XEmbedIcon*>(data)->menu_, nullptr);
}

}  // namespace platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
