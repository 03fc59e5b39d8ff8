#include "platform/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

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

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PathCallback> done(static_cast<PathCallback*>(data));
    std::optional<std::filesystem::path> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = std::filesystem::path(name);
            g_free(name);
        }
    }
    g_object_unref(dialog);
    (*done)(std::move(path));
}

void run_file_dialog(GtkFileChooserNative* dialog, PathCallback done) {
    g_signal_connect(dialog, "response", G_CALLBACK(on_file_response),
                     new PathCallback(std::move(done)));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), FALSE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void on_message_response(GtkDialog* dialog, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_yes_no_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    (*done)(response == GTK_RESPONSE_YES);
}

GtkWidget* new_message_dialog(GtkMessageType type, GtkButtonsType buttons,
                              const std::string& text) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                               buttons, "%s", text.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    return dialog;
}

}  // namespace

void open_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      PathCallback done) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    add_filter(GTK_FILE_CHOOSER(dialog), filter);
    run_file_dialog(dialog, std::move(done));
}

void save_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      const std::string& proposed_name, PathCallback done) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filter(chooser, filter);
    if (!proposed_name.empty()) {
        gtk_file_chooser_set_current_name(chooser, proposed_name.c_str());
    }
    run_file_dialog(dialog, std::move(done));
}

void message_box(const std::string& text) {
    GtkWidget* dialog = new_message_dialog(GTK_MESSAGE_INFO, GTK_BUTTONS_OK, text);
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), nullptr);
    gtk_widget_show(dialog);
}

void yes_no_box(const std::string& text, std::function<void(bool)> done) {
    GtkWidget* dialog = new_message_dialog(GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, text);
    g_signal_connect(dialog, "response", G_CALLBACK(on_yes_no_response),
                     new std::function<void(bool)>(std::move(done)));
    gtk_widget_show(dialog);
}

}  // namespace platform::gtk
