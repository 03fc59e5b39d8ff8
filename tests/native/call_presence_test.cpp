// In a call: the microphone against a real PulseAudio server started for each
// test in a folder of its own (a null source "mic" and a null sink "out"),
// recorded by the real recorders (parecord, parec) and by a level meter
// (tests/native/level_meter.cpp); the camera through a stand-in, a file named
// like a video device that a child process holds open.
#include "platform/linux/call_presence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
