#include "platform/linux/xdg_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform::xdg {
namespace {

// The variable's value when it is an absolute path; relative values are
// invalid by the XDG rules and ignored.
std::filesystem::path absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::filesystem::path home() {
    if (auto from_env = absolute_env("HOME"); !from_env.empty()) {
        return from_env;
    }
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return found->pw_dir;
}

std::filesystem::path env_or_home(const char* name, const char* below_home) {
    if (auto from_env = absolute_env(name); !from_env.empty()) {
        return from_env;
    }
    auto base = home();
    return base.empty() ? base : base / below_home;
}

}  // namespace

std::filesystem::path config_home() {
    return env_or_home("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path data_home() {
    return env_or_home("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path runtime_dir() {
    if (auto from_env = absolute_env("XDG_RUNTIME_DIR"); !from_env.empty()) {
        return from_env;
    }
    return env_or_home("XDG_CACHE_HOME", ".cache");
}

}  // namespace platform::xdg
