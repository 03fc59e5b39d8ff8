// A page's command call, from the bridge's reading of the page's message to
// the command table: the input is "<name>\n<arguments>", the arguments
// written into the message as they are. Every call is answered exactly once;
// a rejected call names its command (or is a message the bridge refuses) and
// leaves settings, files, scheduler, pause flag and shell untouched; an
// accepted one answers JSON. Queued window work then runs against the
// recording shell.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app_fixture.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "json_reader/json_reader.h"
#include "page_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string name(input.substr(0, newline));
    const std::string args(newline == std::string_view::npos ? "" : input.substr(newline + 1));
    // A page's strings are Unicode: its message never names a command otherwise.
    if (!utf8::is_valid(name)) {
        return 0;
    }

    AppFixture f;
    f.state.with_sched([](SchedState& s) { s.next_due["r"] = 1; });
    const models::Settings before = f.state.settings();
    const std::filesystem::path settings_file =
        f.app.config_home / "VELNO-Blinker" / "settings.json";

    auto reply = std::make_shared<RecordingReply>();
    dispatch_page_call(f.app, name, args, reply);
    FUZZ_CHECK(reply->wait() && reply->answers == 1);

    if (!reply->error.empty()) {
        FUZZ_CHECK(reply->error.starts_with("command " + name + ": ") ||
                   reply->error == "unknown command: " + name ||
                   reply->error == "malformed bridge message" ||
                   reply->error == "malformed command call");
        FUZZ_CHECK(f.state.settings() == before);
        FUZZ_CHECK(f.state.with_sched([](SchedState& s) { return s.next_due.size(); }) == 1);
        FUZZ_CHECK(!f.state.pause.paused());
        FUZZ_CHECK(!std::filesystem::exists(settings_file));
        FUZZ_CHECK(!std::filesystem::exists(f.app.data_home));
        FUZZ_CHECK(f.shell.posted_count() == 0);
        FUZZ_CHECK(f.shell.log.empty() && f.shell.dialogs.empty());
        FUZZ_CHECK(f.shell.login_item_calls.empty());
        return 0;
    }
    FUZZ_CHECK(json_reader::read(reply->result));
    f.shell.run_posted();
    return 0;
}
