#include <dlfcn.h>

#include <cstdio>

#include "platform/gtk/webview.h"

namespace platform::gtk {
namespace {

// The installed module's folder relative to the executable's; set by the
// build from the install layout.
constexpr const char* kInstalledModuleDir = BLINKER_WEB_MODULE_RELATIVE_DIR;
constexpr const char* kModuleName = BLINKER_WEB_MODULE_NAME;
constexpr const char* kViewHostName = BLINKER_VIEW_HOST_NAME;

// Where the program's private file `name` lies beside `executable`: the
// installed layout first, then the build tree's (next to the executable).
std::filesystem::path find_private_file(const std::filesystem::path& executable, const char* name) {
    const std::filesystem::path folder = executable.parent_path();
    const std::filesystem::path installed =
        (folder / kInstalledModuleDir / name).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_regular_file(installed, error)) {
        return installed;
    }
    return folder / name;
}

CreateWebEngine load_entry_point(const std::filesystem::path& module) {
    // Loaded once and kept: the handle is never closed.
    static CreateWebEngine entry = nullptr;
    if (entry != nullptr) {
        return entry;
    }
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load the web view module: %s\n", dlerror());
        return nullptr;
    }
    void* symbol = dlsym(handle, kCreateWebEngineSymbol);
    if (symbol == nullptr) {
        std::fprintf(stderr, "the web view module %s has no %s\n", module.c_str(),
                     kCreateWebEngineSymbol);
        dlclose(handle);
        return nullptr;
    }
    entry = reinterpret_cast<CreateWebEngine>(symbol);
    return entry;
}

}  // namespace

std::unique_ptr<WebEngine> create_web_engine(const std::filesystem::path& module,
                                             const assets::Table& assets) {
    const CreateWebEngine entry = load_entry_point(module);
    return std::unique_ptr<WebEngine>(entry ? entry(assets) : nullptr);
}

std::filesystem::path find_web_module(const std::filesystem::path& executable) {
    return find_private_file(executable, kModuleName);
}

std::filesystem::path find_view_host(const std::filesystem::path& executable) {
    return find_private_file(executable, kViewHostName);
}

}  // namespace platform::gtk
