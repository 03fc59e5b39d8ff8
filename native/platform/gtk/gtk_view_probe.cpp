#include "platform/gtk/gtk_view_probe.h"

#include <nlohmann/json.hpp>

#include "platform/gtk/gtk_window.h"
#include "platform/gtk/gtk_window_shell.h"

namespace platform::gtk {

using viewhost::ProbeAnswer;
using viewhost::ProbeError;

void GtkViewProbe::list_windows(viewhost::ProbeDone done) {
    nlohmann::json list = nlohmann::json::array();
    for (GtkShellWindow* window : shell_.windows()) {
        const WindowState s = window->state();
        list.push_back({{"label", s.label},
                        {"title", s.title},
                        {"visible", s.visible},
                        {"focused", s.focused},
                        {"above", s.above},
                        {"minimized", s.minimized},
                        {"overlay", s.overlay},
                        {"x", s.x},
                        {"y", s.y},
                        {"width", s.width},
                        {"height", s.height}});
    }
    done({ProbeError::none, list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

void GtkViewProbe::eval(const std::string& label, const std::string& body,
                        viewhost::ProbeDone done) {
    auto* window = static_cast<GtkShellWindow*>(shell_.find_window(label));
    if (window == nullptr) {
        done({ProbeError::no_window, label});
        return;
    }
    window->view().call_async_function(
        body, [done = std::move(done)](std::optional<std::string> json, std::string error) {
            done(json ? ProbeAnswer{ProbeError::none, *json}
                      : ProbeAnswer{ProbeError::script, std::move(error)});
        });
}

void GtkViewProbe::navigate(const std::string& label, const std::string& uri,
                            viewhost::ProbeDone done) {
    auto* window = static_cast<GtkShellWindow*>(shell_.find_window(label));
    if (window == nullptr) {
        done({ProbeError::no_window, label});
        return;
    }
    window->view().try_navigation(uri, [done = std::move(done)](std::string outcome) {
        done({ProbeError::none, std::move(outcome)});
    });
}

}  // namespace platform::gtk
