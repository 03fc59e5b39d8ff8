#include "platform/gtk/gtk_dialogs.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <charconv>
#include <memory>

namespace platform::gtk {
namespace {

// GTK 3 file filters match patterns case-sensitively; "png" becomes
// "*.[pP][nN][gG]" so that PHOTO.PNG is offered too.
std::string case_insensitive_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

void add_filter(GtkFileChooser* chooser, const std::optional<FileFilter>& filter) {
    if (!filter) {
        return;
    }
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter->label.c_str());
    for (const std::string& extension : filter->extensions) {
        gtk_file_filter_add_pattern(gtk_filter, case_insensitive_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
}

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PathCallback> done(static_cast<PathCallback*>(data));
    std::optional<std::filesystem::path> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = std::filesystem::path(name);
            g_free(name);
        }
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    (*done)(std::move(path));
}

// Marks `dialog` as belonging to the window `parent_handle` names, so the
// window manager keeps it above that window and places it there. The window
// may be another process's: X11 takes its id.
void stand_above(GtkWidget* dialog, const std::string& parent_handle) {
    const std::optional<unsigned long> id = x11_window_in_handle(parent_handle);
    GdkDisplay* display = gtk_widget_get_display(dialog);
    if (!id || !GDK_IS_X11_DISPLAY(display)) {
        return;
    }
    // Null when no such window exists (any more).
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, *id);
    if (parent == nullptr) {
        return;
    }
    gtk_widget_realize(dialog);
    gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
    g_object_unref(parent);
}

// A chooser with GTK's own (translated) button labels. Not a native chooser:
// only a GtkWindow can be made to stand above another process's window.
GtkWidget* new_chooser(const std::string& title, GtkFileChooserAction action,
                       const char* accept_label) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, action, g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
        g_dgettext("gtk30", accept_label), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return dialog;
}

void run_file_dialog(GtkWidget* dialog, const std::string& parent_handle, PathCallback done) {
    g_signal_connect(dialog, "response", G_CALLBACK(on_file_response),
                     new PathCallback(std::move(done)));
    stand_above(dialog, parent_handle);
    gtk_window_present(GTK_WINDOW(dialog));
}

void on_message_response(GtkDialog* dialog, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_yes_no_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    (*done)(response == GTK_RESPONSE_YES);
}

GtkWidget* new_message_dialog(GtkMessageType type, GtkButtonsType buttons, const std::string& text,
                              GtkWindow* parent) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                               buttons, "%s", text.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog),
                            parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    return dialog;
}

}  // namespace

std::optional<unsigned long> x11_window_in_handle(std::string_view handle) {
    constexpr std::string_view prefix = "x11:";
    if (!handle.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = handle.substr(prefix.size());
    unsigned long id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
    if (digits.empty() || digits.size() > 8 || error != std::errc() ||
        end != digits.data() + digits.size() || id == 0) {
        return std::nullopt;
    }
    return id;
}

void open_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      const std::string& parent_handle, PathCallback done) {
    GtkWidget* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
    add_filter(GTK_FILE_CHOOSER(dialog), filter);
    run_file_dialog(dialog, parent_handle, std::move(done));
}

void save_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      const std::string& proposed_name, const std::string& parent_handle,
                      PathCallback done) {
    GtkWidget* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filter(chooser, filter);
    if (!proposed_name.empty()) {
        gtk_file_chooser_set_current_name(chooser, proposed_name.c_str());
    }
    run_file_dialog(dialog, parent_handle, std::move(done));
}

void message_box(const std::string& text, GtkWindow* parent) {
    GtkWidget* dialog = new_message_dialog(GTK_MESSAGE_INFO, GTK_BUTTONS_OK, text, parent);
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), nullptr);
    gtk_widget_show(dialog);
}

void yes_no_box(const std::string& text, std::function<void(bool)> done, GtkWindow* parent) {
    GtkWidget* dialog = new_message_dialog(GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, text, parent);
    g_signal_connect(dialog, "response", G_CALLBACK(on_yes_no_response),
                     new std::function<void(bool)>(std::move(done)));
    gtk_widget_show(dialog);
}

}  // namespace platform::gtk
