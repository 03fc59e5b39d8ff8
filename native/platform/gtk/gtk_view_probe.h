// The test hook's questions answered from the GTK shell's own windows; runs
// in the view host.
#pragma once

#include "platform/viewhost/view_probe.h"

namespace platform::gtk {

class GtkShell;

class GtkViewProbe final : public viewhost::ViewProbe {
  public:
    explicit GtkViewProbe(GtkShell& shell) : shell_(shell) {}

    void list_windows(viewhost::ProbeDone done) override;
    void eval(const std::string& label, const std::string& body, viewhost::ProbeDone done) override;
    void navigate(const std::string& label, const std::string& uri,
                  viewhost::ProbeDone done) override;

  private:
    GtkShell& shell_;
};

}  // namespace platform::gtk
