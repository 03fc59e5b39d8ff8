// A desktop where no tray host shows the icon: the start by the user opens
// the settings window, the start at login stays silent, and the pages hear
// every answer of the tray.
#include "core/tray_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.h"
#include "core/commands.h"
#include "core/tray.h"
#include "page_call.h"

namespace {

std::string ask_tray_shown(AppHandle& app) {
    auto reply = std::make_shared<RecordingReply>();
    dispatch_page_call(app, "get_tray_shown", "{}", reply);
    EXPECT_TRUE(reply->resolved()) << reply->error;
    return reply->result;
}

TEST(TrayHost, TheFirstAnswerDecidesWhetherTheSettingsWindowOpens) {
    struct Case {
        Starter starter;
        std::vector<bool> answers;  // of the tray, in order
        bool window_opens;
        std::string asked_last;  // what get_tray_shown says then
    };
    const Case cases[] = {
        {Starter::user, {true}, false, "true"},
        {Starter::user, {false}, true, "false"},
        {Starter::login_session, {false}, false, "false"},
        {Starter::login_session, {true}, false, "true"},
        // A host that comes or goes later changes only what pages hear.
        {Starter::user, {true, false}, false, "false"},
        {Starter::user, {false, true, false}, true, "false"},
        {Starter::login_session, {false, true}, false, "true"},
    };
    for (const Case& c : cases) {
        AppFixture f;
        f.app.starter = c.starter;
        const auto tray = tray::build(f.app);
        ASSERT_NE(f.shell.tray, nullptr);
        EXPECT_EQ(ask_tray_shown(f.app), "null");
        std::vector<std::string> told;
        for (bool shown : c.answers) {
            told.push_back(shown ? "true" : "false");
            f.shell.tray->options.on_shown(shown);
            f.shell.run_posted();
        }
        const std::string name = std::string(c.starter == Starter::user ? "user" : "login") + " " +
                                 std::to_string(c.answers.size()) + " answers, last " + told.back();
        EXPECT_EQ(std::count(f.shell.log.begin(), f.shell.log.end(), "settings: create"),
                  c.window_opens ? 1 : 0)
            << name;
        std::vector<std::string> heard;
        for (const auto& [event, payload] : f.shell.events) {
            if (event == "tray-shown") {
                heard.push_back(payload);
            }
        }
        EXPECT_EQ(heard, told) << name;
        EXPECT_EQ(ask_tray_shown(f.app), c.asked_last) << name;
    }
}

}  // namespace
