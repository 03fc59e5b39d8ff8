// What the app records as toasts come and go, through the commands the pages
// call, into a real history file.
#include "core/reminder_history.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "core/commands.h"
#include "core/notify.h"
#include "core/scheduler.h"
#include "history/history_file.h"
#include "page_call.h"
#include "platform/posix/files.h"

namespace {

using history::Kind;
using history::Reason;

struct ReminderHistoryTest : ::testing::Test {
    ReminderHistoryTest() { f.app.history = &log; }

    RecordingReply call(const std::string& name, const std::string& args = "{}") {
        auto reply = std::make_shared<RecordingReply>();
        dispatch_page_call(f.app, name, args, reply);
        f.shell.run_posted();
        EXPECT_TRUE(reply->wait()) << name;
        return *reply;
    }

    models::Reminder water() {
        models::Reminder r = models::Reminder::make_new();
        r.id = "water";
        r.name = "물 마시기";
        return r;
    }

    // What was recorded, as "kind reason id", oldest first.
    std::vector<std::string> recorded() {
        std::vector<std::string> out;
        log.read(0, [&](std::vector<history::Event> events) {
            for (const history::Event& e : events) {
                out.push_back(std::string(history::name_of(e.kind)) + " " +
                              std::string(history::name_of(e.reason)) + " " + e.reminder_id);
            }
        });
        log.flush();
        return out;
    }

    AppFixture f;
    history::FileLog log{history::history_file(f.app.data_home), {}};
};

}  // namespace

TEST_F(ReminderHistoryTest, DueToastsAreRecordedWithHowTheyEndedTestsAndPreviewsAreNot) {
    struct Case {
        const char* what;
        std::function<void(ReminderHistoryTest&)> act;
        std::vector<std::string> recorded;
    };
    const Case cases[] = {
        {"clicked",
         [](ReminderHistoryTest& t) { t.call("toast_done", R"({"how":"done"})"); },
         {"shown  water", "done  water"}},
        {"snoozed",
         [](ReminderHistoryTest& t) {
             t.call("snooze_reminder", R"({"id":"water"})");
             t.call("toast_done", R"({"how":"snoozed"})");
         },
         {"shown  water", "snoozed  water"}},
        {"its time ran out",
         [](ReminderHistoryTest& t) { t.call("toast_done", R"({"how":"unattended"})"); },
         {"shown  water", "unattended  water"}},
        {"its page died",
         [](ReminderHistoryTest& t) { t.f.shell.run_delayed(); },
         {"shown  water", "unattended  water"}},
    };
    for (const Case& c : cases) {
        bool cleared = false;
        log.clear([&](bool ok) { cleared = ok; });
        log.flush();
        ASSERT_TRUE(cleared);
        notify::show_notification_async(f.app, water());
        f.shell.run_posted();
        c.act(*this);
        EXPECT_EQ(recorded(), c.recorded) << c.what;
    }

    log.clear([](bool) {});
    call("preview_reminder", R"({"reminder":)" + models::reminder_to_compact(water()) + "}");
    call("toast_done", R"({"how":"done"})");
    notify::show_requested_async(f.app, water());
    f.shell.run_posted();
    call("toast_done", R"({"how":"done"})");
    EXPECT_TRUE(recorded().empty());
    EXPECT_FALSE(call("toast_done", R"({"how":"held"})").resolved());
}

TEST_F(ReminderHistoryTest, AHeldToastIsRecordedWithWhyAndAgainWhenItFinallyShows) {
    for (Reason why : {Reason::full_screen, Reason::do_not_disturb, Reason::call}) {
        log.clear([](bool) {});
        notify::hold_toasts(f.app, why);
        notify::show_notification_async(f.app, water());
        notify::show_notification_async(f.app, water());  // still waiting: not held twice
        f.shell.run_posted();
        notify::hold_toasts(f.app, Reason::none);
        const std::string held = "held " + std::string(history::name_of(why)) + " water";
        EXPECT_EQ(recorded(), (std::vector<std::string>{held, "shown  water"}));
        notify::toast_left(f.app, Kind::done);
    }
}

TEST_F(ReminderHistoryTest, TheWeekCommandAnswersTheSummaryOfTheFile) {
    models::Settings settings = f.state.settings();
    settings.reminders = {water()};
    f.state.replace_settings(settings);
    notify::show_notification_async(f.app, water());
    f.shell.run_posted();
    call("toast_done", R"({"how":"done"})");
    const nlohmann::json week = nlohmann::json::parse(call("get_history_week").result);
    ASSERT_EQ(week["days"].size(), 7u);
    ASSERT_EQ(week["reminders"].size(), 1u);
    EXPECT_EQ(week["reminders"][0]["name"], "물 마시기");
    EXPECT_EQ(week["reminders"][0]["done"][6], 1);
    EXPECT_EQ(week["reminders"][0]["shown"][6], 1);
}

TEST_F(ReminderHistoryTest, ExportGoesWhereTheUserChoseAndClearForgets) {
    log.record({scheduler::local_now().unix_seconds, Kind::done, Reason::none, "water", "물"});
    f.shell.dialog_answers.push_back(f.dir.path() / "week.csv");
    EXPECT_EQ(call("export_history").result, "true");
    ASSERT_FALSE(f.shell.dialogs.empty());
    EXPECT_EQ(f.shell.dialogs.back().proposed_name, "velno-blinker-history.csv");
    EXPECT_NE(
        files::read_regular(f.dir.path() / "week.csv").value_or("").find(",done,,\"water\",\"물\""),
        std::string::npos);
    EXPECT_EQ(call("export_history").result, "false");  // cancelled
    EXPECT_EQ(call("clear_history").result, "true");
    EXPECT_TRUE(recorded().empty());
}

TEST_F(ReminderHistoryTest, FixedTimesPassedWhileTheAppWasNotRunningAreRecordedAtStart) {
    models::Settings settings = f.state.settings();
    models::Reminder hourly = water();
    hourly.kind = "daily";
    hourly.weekdays = {};
    for (int hour = 0; hour < 24; ++hour) {
        hourly.times.push_back((hour < 10 ? "0" : "") + std::to_string(hour) + ":00");
    }
    settings.reminders = {hourly};
    f.state.replace_settings(settings);
    const std::int64_t now = scheduler::local_now().unix_seconds;
    // Hours whose start came after the last event's minute and before this minute.
    const auto [from, to] = scheduler::unseen_minutes(now - 3 * 3600 - 1800, now);
    const std::vector<scheduler::FixedTime> passed =
        scheduler::fixed_times_between(settings, from, to);
    ASSERT_GE(passed.size(), 3u);

    reminder_history::note_missed_while_stopped(f.app);  // nothing kept yet: nothing to go by
    log.flush();
    EXPECT_TRUE(recorded().empty());
    log.record({now - 3 * 3600 - 1800, Kind::done, Reason::none, "water", "물"});
    reminder_history::note_missed_while_stopped(f.app);
    log.flush();  // the missed times are recorded once the newest event is known
    std::vector<std::string> expected{"done  water"};
    expected.insert(expected.end(), passed.size(), "missed not-running water");
    EXPECT_EQ(recorded(), expected);
}
