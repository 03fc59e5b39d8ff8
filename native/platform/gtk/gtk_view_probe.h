// The test hook's questions, answered from the view host's own windows.
#pragma once

#include "platform/viewhost/view_probe.h"

namespace platform::gtk {

class GtkWindowShell;

class GtkViewProbe final : public viewhost::ViewProbe {
  public:
    explicit GtkViewProbe(GtkWindowShell& shell) : shell_(shell) {}

    void list_windows(viewhost::ProbeDone done) override;
    void eval(const std::string& label, const std::string& body, viewhost::ProbeDone done) override;
    void navigate(const std::string& label, const std::string& uri,
                  viewhost::ProbeDone done) override;

  private:
    GtkWindowShell& shell_;
};

}  // namespace platform::gtk
