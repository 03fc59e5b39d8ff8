// Per-user base directories from the environment, with the XDG fallbacks.
#include "platform/linux/xdg_dirs.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                  "XDG_CACHE_HOME"};

// Sets exactly the given variables among kVariables for its lifetime.
class Environment {
  public:
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const char* name : kVariables) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            auto value = values.find(name);
            if (value == values.end()) {
                ::unsetenv(name);
            } else {
                ::setenv(name, value->second.c_str(), 1);
            }
        }
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(XdgDirs, EnvironmentAndFallbacks) {
    const std::string account_home = getpwuid(geteuid())->pw_dir;
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string config, data, runtime;
    };
    const Case cases[] = {
        {"absolute variables win",
         {{"HOME", "/home/u"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_RUNTIME_DIR", "/run/user/7"},
          {"XDG_CACHE_HOME", "/k"}},
         "/c",
         "/d",
         "/run/user/7"},
        {"unset variables fall back to the home directory",
         {{"HOME", "/home/u"}},
         "/home/u/.config",
         "/home/u/.local/share",
         "/home/u/.cache"},
        {"relative and empty variables are ignored",
         {{"HOME", "/home/u"},
          {"XDG_CONFIG_HOME", "conf"},
          {"XDG_DATA_HOME", ""},
          {"XDG_RUNTIME_DIR", "run"},
          {"XDG_CACHE_HOME", "./cache"}},
         "/home/u/.config",
         "/home/u/.local/share",
         "/home/u/.cache"},
        {"no runtime dir: the cache home",
         {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/k"}},
         "/home/u/.config",
         "/home/u/.local/share",
         "/k"},
        {"no usable HOME: the account's home directory",
         {{"HOME", "relative/home"}},
         account_home + "/.config",
         account_home + "/.local/share",
         account_home + "/.cache"},
    };
    for (const auto& c : cases) {
        Environment env(c.env);
        EXPECT_EQ(platform::xdg::config_home(), c.config) << c.what;
        EXPECT_EQ(platform::xdg::data_home(), c.data) << c.what;
        EXPECT_EQ(platform::xdg::runtime_dir(), c.runtime) << c.what;
    }
}

}  // namespace
