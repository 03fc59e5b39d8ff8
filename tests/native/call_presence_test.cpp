// In a call: the microphone against a real PulseAudio server started for each
// test in a folder of its own (a null source "mic" and a null sink "out"),
// recorded by the real recorders (parecord, parec) and by a level meter
// (tests/native/level_meter.cpp); the camera through a stand-in, a file named
// like a video device that a child process holds open; cameras and shared
// screens through a real PipeWire daemon of the test's own, whose video
// sources are GStreamer test patterns.
#include "platform/linux/call_presence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/video_sources.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A program from construction to destruction; its standard output is read
// line by line.
class Child {
  public:
    explicit Child(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (auto& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = ::fdopen(out[0], "r");
    }
    ~Child() {
        stop();
        if (out_ != nullptr) {
            std::fclose(out_);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid() const { return pid_; }

    // Reads lines until one is `line`; false when the output ends first.
    bool wait_for_line(const std::string& line) {
        char buffer[256];
        while (out_ != nullptr && std::fgets(buffer, sizeof buffer, out_) != nullptr) {
            if (std::string(buffer) == line + "\n") {
                return true;
            }
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
};

// Polls `done` until it holds; a long guard turns a hang into a failure.
template <typename Pred>
bool eventually(Pred done) {
    const auto guard = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > guard) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(RecordsMicrophone, OnlyAnUncorkedStreamOfAnotherProgramOnAMicrophone) {
    struct Case {
        const char* name;
        platform::RecordStream stream;
        bool call;
    };
    const long self = 4242;
    const Case cases[] = {
        {"a recorder", {.process_id = 7}, true},
        {"a recorder that does not say its process", {}, true},
        {"a corked recorder", {.corked = true, .process_id = 7}, false},
        {"a recording of what a sink plays", {.monitor_source = true, .process_id = 7}, false},
        {"a level meter", {.resample_method = "peaks", .process_id = 7}, false},
        {"a level meter, upper case", {.resample_method = "PEAKS", .process_id = 7}, false},
        {"a resampled recorder", {.resample_method = "speex-float-1", .process_id = 7}, true},
        {"pavucontrol", {.application_id = "org.PulseAudio.pavucontrol", .process_id = 7}, false},
        {"GNOME's volume control", {.application_id = "org.gnome.VolumeControl"}, false},
        {"a call program", {.application_id = "org.example.Phone", .process_id = 7}, true},
        {"this program", {.process_id = self}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::records_microphone(c.stream, self), c.call) << c.name;
    }
}

TEST(VideoSourceInUse, OnlyARunningCameraOrScreenCast) {
    struct Case {
        const char* name;
        platform::VideoNode node;
        bool in_use;
    };
    const Case cases[] = {
        {"a camera or a screen-cast stream, streaming", {"Video/Source", true}, true},
        {"one that no program takes frames from", {"Video/Source", false}, false},
        {"a virtual camera, streaming", {"Video/Source/Virtual", true}, true},
        {"a program taking frames", {"Stream/Input/Video", true}, false},
        {"a program sending frames to a sink", {"Stream/Output/Video", true}, false},
        {"a video sink", {"Video/Sink", true}, false},
        {"a class that only starts alike", {"Video/SourceX", true}, false},
        {"a microphone (asked of the sound server)", {"Audio/Source", true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::video_source_in_use(c.node), c.in_use) << c.name;
    }
}

// Asking where no daemon runs makes a PipeWire context and fails to connect
// at once. PipeWire 0.3 can leave a context's own thread waiting for ever
// when the context goes that soon after it was made, and an ask that made
// one of its own hung about once in three thousand.
TEST(PipeWireAsk, WithNoDaemonEachOfThousandsOfAsksComesBackEmpty) {
    TempDir dir;
    ::setenv("PIPEWIRE_RUNTIME_DIR", dir.path().c_str(), 1);
    ::unsetenv("PIPEWIRE_REMOTE");
    constexpr int kAsks = 20000;
    auto answered = std::make_shared<std::promise<int>>();
    auto empty = answered->get_future();
    std::thread([answered] {
        int answers = 0;
        for (int i = 0; i < kAsks; ++i) {
            answers += platform::pipewire_video_nodes(1s).has_value() ? 0 : 1;
        }
        answered->set_value(answers);
    }).detach();
    // Left running when it hangs: it cannot be joined.
    ASSERT_EQ(empty.wait_for(45s), std::future_status::ready) << "an ask never came back";
    EXPECT_EQ(empty.get(), kAsks);
}

TEST(DeviceHeldOpen, OnlyADeviceOfThePrefixHeldByAnotherProcess) {
    TempDir dir;
    const std::string prefix = (dir.path() / "video").string();
    for (const char* name : {"video0", "video12", "videos", "video1x"}) {
        write_text(dir.path() / name, "");
    }
    EXPECT_FALSE(platform::device_held_open("/proc", prefix));

    // Held by this process: not another program's.
    const int own = ::open((prefix + "0").c_str(), O_RDONLY);
    ASSERT_GE(own, 0);
    EXPECT_FALSE(platform::device_held_open("/proc", prefix));
    ::close(own);

    for (const auto& [name, held] :
         {std::pair{"videos", false}, std::pair{"video1x", false}, std::pair{"video12", true}}) {
        Child holder({"sh", "-c", "exec 3<\"$0\"; echo ready; exec sleep 600",
                      (dir.path() / name).string()});
        ASSERT_TRUE(holder.wait_for_line("ready")) << name;
        EXPECT_EQ(platform::device_held_open("/proc", prefix), held) << name;
        platform::CallPresence calls(prefix);
        EXPECT_EQ(calls.in_call(), held) << name;
    }
    EXPECT_FALSE(platform::device_held_open("/proc", prefix));
}

// A PulseAudio server of the test's own, found through PULSE_RUNTIME_PATH.
class SoundServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("HOME", dir_.path().c_str(), 1);
        ::setenv("PULSE_RUNTIME_PATH", (dir_.path() / "pulse").c_str(), 1);
        ::unsetenv("PULSE_SERVER");
        start_server();
    }
    void TearDown() override { server_.reset(); }

    void start_server() {
        std::filesystem::remove(dir_.path() / "pulse" / "native");
        server_ = std::make_unique<Child>(std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-level=error", "-L",
            "module-native-protocol-unix", "-L", "module-null-sink sink_name=out", "-L",
            "module-null-source source_name=mic"});
        platform::SoundServer probe(1s);
        ASSERT_TRUE(eventually([&] { return probe.record_streams().has_value(); }))
            << "the sound server did not start";
    }

    // Waits until the server lists `count` record streams.
    void expect_streams(std::size_t count) {
        platform::SoundServer probe(1s);
        EXPECT_TRUE(eventually([&] {
            const auto streams = probe.record_streams();
            return streams && streams->size() == count;
        })) << count;
    }

    TempDir dir_;
    std::unique_ptr<Child> server_;
    // No stand-in camera: only the microphone decides.
    std::string no_camera_ = (dir_.path() / "no-camera").string();
};

TEST_F(SoundServerTest, ARecordingOfTheMicrophoneIsACallAMonitorOrALevelMeterIsNot) {
    struct Case {
        std::vector<std::string> program;
        bool call;
    };
    const Case cases[] = {
        {{"parecord", "-d", "mic", "/dev/null"}, true},
        {{"parec", "-d", "out.monitor"}, false},
        {{BLINKER_LEVEL_METER, "mic"}, false},
    };
    platform::CallPresence calls(no_camera_);
    EXPECT_FALSE(calls.in_call());
    for (const Case& c : cases) {
        Child recorder(c.program);
        expect_streams(1);
        EXPECT_EQ(calls.in_call(), c.call) << c.program[0];
        recorder.stop();
        expect_streams(0);
        EXPECT_FALSE(calls.in_call()) << c.program[0];
    }
}

TEST_F(SoundServerTest, AServerThatWentAwayIsAskedAgainWhenItIsBack) {
    platform::CallPresence calls(no_camera_);
    {
        Child recorder({"parecord", "-d", "mic", "/dev/null"});
        expect_streams(1);
        EXPECT_TRUE(calls.in_call());
    }
    // Not asked in between: the connection to the first server is stale.
    server_.reset();
    start_server();
    {
        Child recorder({"parecord", "-d", "mic", "/dev/null"});
        expect_streams(1);
        EXPECT_TRUE(calls.in_call());
    }
    server_.reset();
    EXPECT_FALSE(calls.in_call());  // no sound server: not in a call
}

// A PipeWire daemon of the test's own, found through PIPEWIRE_RUNTIME_DIR,
// holding open a stand-in camera device as PipeWire does a real camera
// between uses: the shell opens the file and then becomes the daemon, which
// keeps the descriptor. No session manager runs: the test links a viewer to
// a source itself (pw-link), as WirePlumber would for a program.
class PipeWireTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("HOME", dir_.path().c_str(), 1);
        ::setenv("PIPEWIRE_RUNTIME_DIR", dir_.path().c_str(), 1);
        ::unsetenv("PIPEWIRE_REMOTE");
        // No sound server: only the video decides.
        ::setenv("PULSE_RUNTIME_PATH", (dir_.path() / "no-pulse").c_str(), 1);
        ::unsetenv("PULSE_SERVER");
        write_text(dir_.path() / "video0", "");
        start_daemon();
    }

    void start_daemon() {
        daemon_ = std::make_unique<Child>(std::vector<std::string>{
            "sh", "-c", "exec 3<\"$0\"; exec pipewire 2>/dev/null", camera_prefix_ + "0"});
        ASSERT_TRUE(eventually([] { return platform::pipewire_video_nodes(1s).has_value(); }))
            << "PipeWire did not start";
    }

    // A video source node named `name` sending a test pattern: the class,
    // Video/Source, is what PipeWire gives a camera and xdg-desktop-portal's
    // backends a screen-cast stream; `properties` tell which it stands for.
    static std::unique_ptr<Child> source(const std::string& name, const std::string& properties) {
        auto child = std::make_unique<Child>(std::vector<std::string>{
            "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "!", "pipewiresink",
            "mode=provide",
            "stream-properties=props,media.class=Video/Source,node.name=" + name + "," +
                properties});
        const std::string port = "pw-link -o | grep -qx '" + name + ":out_0'";
        EXPECT_TRUE(eventually([&] { return std::system(port.c_str()) == 0; })) << name;
        return child;
    }

    // A program taking frames from the source `name`, linked to it.
    static std::unique_ptr<Child> viewer(const std::string& name) {
        auto child = std::make_unique<Child>(
            std::vector<std::string>{"gst-launch-1.0", "-q", "pipewiresrc",
                                     "stream-properties=props,node.name=viewer", "!", "fakesink"});
        const std::string link = "pw-link " + name + ":out_0 viewer:in_0 >/dev/null 2>&1";
        EXPECT_TRUE(eventually([&] { return std::system(link.c_str()) == 0; })) << name;
        return child;
    }

    // Whether the daemon has the stand-in camera open.
    bool daemon_holds_camera() const {
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(
                 "/proc/" + std::to_string(daemon_->pid()) + "/fd", error)) {
            if (std::filesystem::read_symlink(fd.path(), error) == camera_prefix_ + "0") {
                return true;
            }
        }
        return false;
    }

    TempDir dir_;
    std::string camera_prefix_ = (dir_.path() / "video").string();
    std::unique_ptr<Child> daemon_;
};

TEST_F(PipeWireTest, TheDaemonHoldingACameraOpenIsNotACall) {
    ASSERT_TRUE(daemon_holds_camera());
    EXPECT_FALSE(platform::device_held_open("/proc", camera_prefix_));
    platform::CallPresence calls(camera_prefix_);
    EXPECT_FALSE(calls.in_call());
}

TEST_F(PipeWireTest, AVideoSourceIsACallWhileAProgramTakesItsFrames) {
    const std::pair<const char*, const char*> sources[] = {
        {"camera", "media.role=Camera"},
        {"screen", "media.name=screen-cast"},
    };
    platform::CallPresence calls(camera_prefix_);
    for (const auto& [name, properties] : sources) {
        const auto sending = source(name, properties);
        EXPECT_FALSE(calls.in_call()) << name << " with no program taking its frames";
        auto taking = viewer(name);
        EXPECT_TRUE(eventually([&] { return calls.in_call(); })) << name;
        taking.reset();
        EXPECT_TRUE(eventually([&] { return !calls.in_call(); })) << name << " after the viewer";
    }
}

TEST_F(PipeWireTest, ADaemonThatHangsOrWentAwayIsNotACallUntilItIsBack) {
    platform::CallPresence calls(camera_prefix_);
    {
        const auto sending = source("camera", "media.role=Camera");
        const auto taking = viewer("camera");
        EXPECT_TRUE(eventually([&] { return calls.in_call(); }));
        // A daemon that stops answering costs a check its timeout, not a hang.
        ::kill(daemon_->pid(), SIGSTOP);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_FALSE(calls.in_call());
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
        ::kill(daemon_->pid(), SIGCONT);
        EXPECT_TRUE(eventually([&] { return calls.in_call(); }));
        daemon_.reset();
        EXPECT_FALSE(calls.in_call());  // no PipeWire: not in a call
    }
    start_daemon();
    const auto sending = source("camera", "media.role=Camera");
    const auto taking = viewer("camera");
    EXPECT_TRUE(eventually([&] { return calls.in_call(); }));
}

}  // namespace
