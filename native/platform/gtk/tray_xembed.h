// The tray's fallback where no StatusNotifierWatcher runs: an XEmbed status
// icon in the X11 system tray.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace platform::gtk {

class XEmbedIcon {
  public:
    // Shows `icon` named `title` with `tooltip`; a left button release calls
    // `on_activate`, a right click pops up `menu`, and `on_docking` runs when
    // a system tray docks or drops the icon. Keeps references to `icon` and
    // `menu`.
    XEmbedIcon(GdkPixbuf* icon, const std::string& title, const std::string& tooltip, GtkMenu* menu,
               std::function<void()> on_activate, std::function<void()> on_docking);
    ~XEmbedIcon();
    XEmbedIcon(const XEmbedIcon&) = delete;
    XEmbedIcon& operator=(const XEmbedIcon&) = delete;

    void set_tooltip(const std::string& text);
    void set_title(const std::string& title);
    void set_icon(GdkPixbuf* icon);  // keeps a reference

    // Whether a system tray shows the icon: it is docked, or a tray runs on
    // its screen and docks it in a moment.
    bool in_tray() const;

  private:
    static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
    static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
    static void on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self);
    static void on_embedded(GObject*, GParamSpec*, gpointer self);

    GObject* status_icon_ = nullptr;  // GtkStatusIcon, deprecated in GTK 3
    GtkMenu* menu_ = nullptr;
    std::function<void()> on_activate_;
    std::function<void()> on_docking_;
};

}  // namespace platform::gtk
