// Every WebKit call of the backend: the web context with the app scheme, the
// views, the bridge's message handler, script dialogs and navigation policy.
// Linked only into the view host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/bridge/bridge.h"
#include "platform/gtk/app_urls.h"
#include "platform/gtk/webview.h"

namespace platform::gtk {
namespace {

// Runs `task` on the main thread: at once when called from the running main
// loop, queued otherwise.
void on_main_thread(std::function<void()> task) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Settles the page's promise. The value is built in the context of the
// incoming message: a JavaScript context of our own would stall the loads.
class ScriptReply final : public Reply {
  public:
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}

    ~ScriptReply() override { settle(false, "the command gave no answer"); }

    void resolve(std::string json) override { settle(true, std::move(json)); }
    void reject(std::string message) override { settle(false, std::move(message)); }

  private:
    void settle(bool resolved, std::string text) {
        if (answered_.exchange(true)) {
            return;
        }
        on_main_thread([reply = reply_, context = context_, resolved, text = std::move(text)] {
            if (resolved) {
                JSCValue* value = jsc_value_new_string(context, text.c_str());
                webkit_script_message_reply_return_value(reply, value);
                g_object_unref(value);
            } else {
                webkit_script_message_reply_return_error_message(reply, text.c_str());
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
};

struct Body {
    guint status;
    const char* reason;
    std::string data;
    std::string mime;
};

Body not_found() {
    return {404, "Not Found", {}, "text/plain"};
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO must not hang the main thread.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info;
    std::optional<std::string> data;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        data.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                data->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                data.reset();
                break;
            }
        }
    }
    close(fd);
    return data;
}

std::string guess_mime(const std::filesystem::path& path, const std::string& data) {
    gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(data.data()),
                                       std::min<std::size_t>(data.size(), 4096), nullptr);
    gchar* mime = g_content_type_get_mime_type(type);
    std::string result = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return result;
}

Body answer(const assets::Table& assets, WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && g_strcmp0(method, "GET") != 0) {
        return {405, "Method Not Allowed", {}, "text/plain"};
    }
    const Route route = route_of(webkit_uri_scheme_request_get_uri(request));
    if (const auto* asset = std::get_if<AssetRoute>(&route)) {
        const assets::Entry* entry = assets.find(asset->path);
        std::optional<std::string> data = entry ? assets.read(*entry) : std::nullopt;
        if (!data) {
            return not_found();
        }
        return {200, "OK", std::move(*data), std::string(entry->mime)};
    }
    if (const auto* file = std::get_if<FileRoute>(&route)) {
        std::optional<std::string> data = read_regular_file(file->path);
        if (!data) {
            return not_found();
        }
        std::string mime = guess_mime(file->path, *data);
        return {200, "OK", std::move(*data), std::move(mime)};
    }
    return not_found();
}

// The content type goes both into the response and into its HTTP headers:
// fetch() and Blob.type read only the headers.
void respond(WebKitURISchemeRequest* request, Body body) {
    auto* owned = new std::string(std::move(body.data));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, body.status, body.reason);
    webkit_uri_scheme_response_set_content_type(response, body.mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", body.mime.c_str());
    soup_message_headers_set_content_length(headers, static_cast<goffset>(g_bytes_get_size(bytes)));
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

class WebKitEngine;

class WebKitView final : public WebView {
  public:
    WebKitView(WebKitEngine& engine, WebKitWebView* view, WebKitUserContentManager* manager,
               WebViewHost& host);
    ~WebKitView() override;

    GtkWidget* widget() override { return GTK_WIDGET(view_); }

    void load(const std::string& uri) override { webkit_web_view_load_uri(view_, uri.c_str()); }

    void run_script(const std::string& script) override {
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }

    void call_async_function(const std::string& body, ScriptResult done) override {
        webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr,
                                                       nullptr, nullptr, on_function_done,
                                                       new ScriptResult(std::move(done)));
    }

    void try_navigation(const std::string& uri,
                        std::function<void(std::string outcome)> done) override {
        pending_navigation_ = std::move(done);
        load(uri);
    }

  private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data) {
        auto* self = static_cast<WebKitView*>(data);
        auto settle = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
        if (!jsc_value_is_string(value)) {
            settle->reject("malformed bridge message");
            return TRUE;
        }
        gchar* text = jsc_value_to_string(value);
        std::string message(text);
        g_free(text);
        self->host_.on_page_message(message, std::move(settle));
        return TRUE;
    }

    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* self = static_cast<WebKitView*>(data);
        const std::string text = webkit_script_dialog_get_message(dialog);
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
            case WEBKIT_SCRIPT_DIALOG_ALERT:
                self->host_.on_alert(text);
                return TRUE;
            case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                webkit_script_dialog_ref(dialog);
                self->host_.on_confirm(text, [dialog](bool confirmed) {
                    webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
                    webkit_script_dialog_close(dialog);
                    webkit_script_dialog_unref(dialog);
                });
                return TRUE;
            default:
                return FALSE;
        }
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<WebKitView*>(data);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                WebKitNavigationAction* action =
                    webkit_navigation_policy_decision_get_navigation_action(
                        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri =
                    webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                const bool allowed = uri && is_navigable(uri);
                if (allowed) {
                    webkit_policy_decision_use(decision);
                } else {
                    webkit_policy_decision_ignore(decision);
                }
                if (auto done = std::exchange(self->pending_navigation_, nullptr)) {
                    done(allowed ? "allowed" : "refused");
                }
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                webkit_policy_decision_ignore(decision);
                return TRUE;
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
                // Whatever the view cannot show would become a download.
                if (!webkit_response_policy_decision_is_mime_type_supported(
                        WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                return FALSE;
            default:
                return FALSE;
        }
    }

    static void on_function_done(GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ScriptResult> done(static_cast<ScriptResult*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(object), result, &error);
        if (!value) {
            (*done)(std::nullopt, error ? error->message : "the script failed");
            g_clear_error(&error);
            return;
        }
        gchar* json = jsc_value_to_json(value, 0);
        (*done)(std::string(json ? json : "null"), {});
        g_free(json);
        g_object_unref(value);
    }

    WebKitEngine& engine_;
    WebKitWebView* view_;
    WebKitUserContentManager* manager_;
    WebViewHost& host_;
    std::function<void(std::string)> pending_navigation_;
};

class WebKitEngine final : public WebEngine {
  public:
    explicit WebKitEngine(const assets::Table& assets) : assets_(assets) {
        paint_on_cpu();
        context_ = webkit_web_context_new();
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        webkit_web_context_register_uri_scheme(context_, std::string(kAppScheme).c_str(),
                                               on_app_request, this, nullptr);
    }

    ~WebKitEngine() override {
        if (spare_ != nullptr) {
            gtk_widget_destroy(GTK_WIDGET(spare_));
            g_object_unref(spare_);
        }
        g_object_unref(context_);
    }

    std::unique_ptr<WebView> create_view(const WebViewOptions& options,
                                         WebViewHost& host) override {
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        WebKitUserScript* script = webkit_user_script_new(
            options.start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
        webkit_user_content_manager_register_script_message_handler_with_reply(
            manager, bridge::kHandlerName, nullptr);

        WebKitWebsitePolicies* policies =
            webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
        WebKitSettings* settings = webkit_settings_new();
#ifdef BLINKER_TEST_HOOKS
        // Page errors and console output show in the end-to-end tests' logs.
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
        // Related views share one web process.
        WebKitWebView* related = views_.empty() ? spare_ : views_.front();
        GObject* object =
            related == nullptr
                ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                        "user-content-manager", manager, "website-policies",
                                        policies, "settings", settings, nullptr))
                : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                        "user-content-manager", manager, "website-policies",
                                        policies, "settings", settings, nullptr));
        g_object_unref(policies);
        g_object_unref(settings);
        WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref_sink(object));

        if (options.transparent) {
            const GdkRGBA clear = {0, 0, 0, 0};
            webkit_web_view_set_background_color(view, &clear);
        }
        gtk_widget_set_can_focus(GTK_WIDGET(view), options.focusable);
        views_.push_back(view);
        return std::make_unique<WebKitView>(*this, view, manager, host);
    }

    void forget(WebKitWebView* view) {
        std::erase(views_, view);
        if (views_.empty() && spare_ == nullptr) {
            keep_web_process(view);
        }
    }

  private:
    // Painting the pages' layers on the GPU makes each new web process build
    // its GL shaders before its first frame: about 300 ms before a window's
    // first paint with a software renderer, against 20 ms painted on the CPU.
    // The layers are still composited, so transparency and animations are
    // unchanged. The web processes read it from the environment they inherit;
    // a value of the user's wins.
    static void paint_on_cpu() {
        g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    }

    // The last view's web process stays with a blank view of its own until
    // the host ends, so that a window opened meanwhile (the host stays a while
    // after the last window) need not wait for a new one: about 100 ms.
    void keep_web_process(WebKitWebView* last) {
        spare_ = WEBKIT_WEB_VIEW(
            g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", last, nullptr)));
    }

    static void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
        respond(request, answer(static_cast<WebKitEngine*>(data)->assets_, request));
    }

    const assets::Table& assets_;
    WebKitWebContext* context_;
    std::vector<WebKitWebView*> views_;
    WebKitWebView* spare_ = nullptr;
};

WebKitView::WebKitView(WebKitEngine& engine, WebKitWebView* view, WebKitUserContentManager* manager,
                       WebViewHost& host)
    : engine_(engine), view_(view), manager_(manager), host_(host) {
    const std::string signal =
        std::string("script-message-with-reply-received::") + bridge::kHandlerName;
    g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_message), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
}

WebKitView::~WebKitView() {
    g_signal_handlers_disconnect_by_data(manager_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    engine_.forget(view_);
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    g_object_unref(manager_);
}

}  // namespace

std::unique_ptr<WebEngine> create_web_engine(const assets::Table& assets) {
    return std::make_unique<WebKitEngine>(assets);
}

}  // namespace platform::gtk
