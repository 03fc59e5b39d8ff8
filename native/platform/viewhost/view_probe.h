// What the end-to-end test hook asks of the windows: their state, a script
// run in a page, a navigation attempt. Answered later; main thread.
#pragma once

#include <functional>
#include <string>

namespace platform::viewhost {

enum class ProbeError {
    none,
    no_window,  // no window has the label
    script,     // the page's script threw or rejected
};

struct ProbeAnswer {
    ProbeError error = ProbeError::none;
    std::string text;  // the JSON text or outcome; the error text on failure
};

using ProbeDone = std::function<void(ProbeAnswer)>;

class ViewProbe {
  public:
    virtual ~ViewProbe() = default;
    // JSON array: { label, title, visible, focused, above, minimized, x, y, width, height }.
    virtual void list_windows(ProbeDone done) = 0;
    virtual void eval(const std::string& label, const std::string& body, ProbeDone done) = 0;
    // "allowed" or "refused" by the view's navigation policy.
    virtual void navigate(const std::string& label, const std::string& uri, ProbeDone done) = 0;
};

}  // namespace platform::viewhost
