#include "core/command_line.h"

#include <gtest/gtest.h>

#include <vector>

using command_line::Request;

TEST(CommandLine, OptionsTable) {
    struct Case {
        std::vector<std::string_view> args;
        Request::Kind kind;
        std::string message;
        bool needs_running;
        bool open_settings;
        bool at_login;
    };
    const Case cases[] = {
        {{}, Request::Kind::run, "activate", false, false, false},
        {{"--open"}, Request::Kind::run, "activate", false, true, false},
        {{"--test"}, Request::Kind::run, "test", true, false, false},
        {{"--pause"}, Request::Kind::run, "pause", true, false, false},
        {{"--pause", "30"}, Request::Kind::run, "pause 30", true, false, false},
        {{"--pause", "1440"}, Request::Kind::run, "pause 1440", true, false, false},
        {{"--resume"}, Request::Kind::run, "resume", true, false, false},
        {{"--quit"}, Request::Kind::run, "quit", true, false, false},
        {{"--autostart"}, Request::Kind::run, "login", false, false, true},
        {{"--autostart", "--open"}, Request::Kind::run, "activate", false, true, true},
        {{"--version"}, Request::Kind::version, "activate", false, false, false},
        {{"--quit", "-V"}, Request::Kind::version, "quit", true, false, false},
        {{"--help"}, Request::Kind::help, "activate", false, false, false},
        {{"-h", "--bogus"}, Request::Kind::help, "activate", false, false, false},
    };
    for (const Case& c : cases) {
        const Request r = command_line::parse(c.args);
        const std::string shown = c.args.empty() ? "(none)" : std::string(c.args[0]);
        EXPECT_EQ(r.kind, c.kind) << shown;
        EXPECT_EQ(r.message, c.message) << shown;
        EXPECT_EQ(r.needs_running, c.needs_running) << shown;
        EXPECT_EQ(r.open_settings, c.open_settings) << shown;
        EXPECT_EQ(r.at_login, c.at_login) << shown;
    }
}

TEST(CommandLine, TheBackendIsForcedOrLeftToTheSession) {
    for (const auto& [arg, backend] : {std::pair{"--backend=x11", "x11"},
                                       {"--backend=wayland", "wayland"},
                                       {"--backend=auto", ""}}) {
        const std::vector<std::string_view> args{arg, "--open"};
        const Request r = command_line::parse(args);
        EXPECT_EQ(r.kind, Request::Kind::run) << arg;
        EXPECT_EQ(r.window_backend, backend) << arg;
        EXPECT_TRUE(r.open_settings) << arg;
    }
    EXPECT_EQ(command_line::parse({}).window_backend, "");
}

TEST(CommandLine, MistakesAreNamedInOneLine) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"open"}, "unknown option 'open'"},
        {{"--pause", "0"}, "--pause takes whole minutes from 1 to 1440, not '0'"},
        {{"--pause", "1441"}, "--pause takes whole minutes from 1 to 1440, not '1441'"},
        {{"--pause", "ten"}, "--pause takes whole minutes from 1 to 1440, not 'ten'"},
        {{"--test", "--quit"},
         "only one of --open, --test, --pause, --resume and --quit at a time"},
        {{"--backend=mir"}, "--backend takes x11, wayland or auto, not 'mir'"},
        {{"--backend"}, "unknown option '--backend'"},
    };
    for (const Case& c : cases) {
        const Request r = command_line::parse(c.args);
        EXPECT_EQ(r.kind, Request::Kind::invalid) << c.error;
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}
