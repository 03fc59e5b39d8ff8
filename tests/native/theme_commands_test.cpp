// The theme, theme picture and file picker commands, as a page calls them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app_fixture.h"
#include "core/commands.h"
#include "core/crypto.h"
#include "core/fnv1a.h"
#include "core/path_json.h"
#include "core/theme_files.h"
#include "core/theme_images.h"
#include "page_call.h"

namespace fs = std::filesystem;

namespace {

struct ThemeCommandsTest : ::testing::Test {
    RecordingReply call(const std::string& name, const std::string& args = "{}") {
        auto reply = std::make_shared<RecordingReply>();
        dispatch_page_call(f.app, name, args, reply);
        EXPECT_TRUE(reply->wait()) << name;
        EXPECT_EQ(reply->answers, 1) << name;
        return *reply;
    }

    RecordingReply import_file(const std::string& bytes) {
        const fs::path path = f.dir.path() / "in.blinkS2";
        write_text(path, bytes);
        f.shell.dialog_answers.push_back(path);
        return call("import_theme");
    }

    fs::path images() const { return f.app.data_home / "com.velno-blinker.app" / "theme-images"; }

    AppFixture f;
};

std::string sealed(const std::string& text) {
    auto bytes = crypto::theme_encrypt(text);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST_F(ThemeCommandsTest, ExportSealsTheTextAndImportGivesItBackByteForByte) {
    const std::string text = R"({"_blinker":"theme","v":1,"theme":"soda","name":"소다"})";
    const fs::path target = f.dir.path() / "my-theme.blinkS2";
    write_text(target, "an older file");
    f.shell.dialog_answers.push_back(target);
    EXPECT_EQ(call("export_theme", nlohmann::json{{"content", text}}.dump()).result,
              path_json::to_json(target));
    EXPECT_EQ(f.shell.dialogs.back().kind, "save");
    EXPECT_EQ(f.shell.dialogs.back().title, "테마 내보내기");
    EXPECT_EQ(f.shell.dialogs.back().proposed_name, "my-theme.blinkS2");
    EXPECT_EQ(f.shell.dialogs.back().filter->label, "BLINKER theme");
    EXPECT_EQ(f.shell.dialogs.back().filter->extensions, std::vector<std::string>{"blinkS2"});

    f.shell.dialog_answers.push_back(target);
    EXPECT_EQ(call("import_theme").result,
              theme_files::ImportResult::with_json("unsigned", text).to_json());
    EXPECT_EQ(f.shell.dialogs.back().filter->label, "BLINKER theme");

    std::string altered = read_text(target);
    altered[20] ^= 0x01;
    EXPECT_EQ(import_file(altered).result, R"({"kind":"invalid"})");
}

TEST_F(ThemeCommandsTest, ExportAddsTheThemeExtensionToABareNameOnly) {
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"mytheme", "mytheme.blinkS2"},
        {"summer.blinkS2", "summer.blinkS2"},
        {"summer.theme", "summer.theme"},
    };
    for (const Case& c : cases) {
        f.shell.dialog_answers.push_back(f.dir.path() / c.typed);
        EXPECT_EQ(call("export_theme", R"({"content":"{}"})").result,
                  path_json::to_json(f.dir.path() / c.written));
        EXPECT_TRUE(fs::exists(f.dir.path() / c.written)) << c.typed;
    }
    EXPECT_FALSE(fs::exists(f.dir.path() / "mytheme"));
}

TEST_F(ThemeCommandsTest, ImportRefusesWhatIsNotARegularFileOfAThemesSize) {
    ASSERT_EQ(::mkfifo((f.dir.path() / "fifo.blinkS2").c_str(), 0600), 0);
    const fs::path huge = f.dir.path() / "huge.blinkS2";
    write_text(huge, "{}");
    fs::resize_file(huge, theme_files::kMaxFileBytes + 1);  // sparse: no disk used
    const fs::path largest = f.dir.path() / "largest.blinkS2";
    write_text(largest, std::string(theme_files::kMaxFileBytes, ' '));
    for (const fs::path& refused :
         {f.dir.path() / "fifo.blinkS2", fs::path("/dev/zero"), huge, f.dir.path()}) {
        f.shell.dialog_answers.push_back(refused);
        EXPECT_EQ(call("import_theme").result, R"({"kind":"invalid"})") << refused;
    }
    f.shell.dialog_answers.push_back(largest);
    EXPECT_EQ(call("import_theme").result.substr(0, 16), R"({"kind":"plain",)");
}

TEST_F(ThemeCommandsTest, ExportCancelledWritesNothing) {
    EXPECT_EQ(call("export_theme", R"({"content":"{}"})").result, "false");
    EXPECT_EQ(call("export_theme", R"({"content":5})").error,
              "command export_theme: invalid argument content: expected a string");
}

TEST_F(ThemeCommandsTest, ImportAnswersByWhatTheFileHolds) {
    struct Case {
        std::string bytes;
        const char* result;
    };
    const Case cases[] = {
        {R"({"theme":"melon"})", R"({"kind":"plain","json":"{\"theme\":\"melon\"}"})"},
        {"{}", R"({"kind":"plain","json":"{}"})"},
        {"", R"({"kind":"plain","json":""})"},
        {sealed(""), R"({"kind":"unsigned","json":""})"},
        {"BS2", R"({"kind":"plain","json":"BS2"})"},
        {"\xff\xfe{", R"({"kind":"invalid"})"},
        {sealed("{}").substr(0, 47), R"({"kind":"invalid"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import_file(c.bytes).result, c.result);
    }
    EXPECT_EQ(call("import_theme").result, R"({"kind":"cancelled"})");
    f.shell.dialog_answers.push_back(f.dir.path() / "missing.blinkS2");
    EXPECT_EQ(call("import_theme").result, R"({"kind":"invalid"})");
}

TEST_F(ThemeCommandsTest, PickFileFiltersByExactKind) {
    struct Case {
        const char* kind;
        const char* label;
        std::vector<std::string> extensions;
        const char* title;
    };
    const Case cases[] = {
        {"font", "글씨체 (ttf/otf)", {"ttf", "otf"}, "글씨체 고르기"},
        {"image", "이미지 / GIF", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}, "그림 고르기"},
        {"sound", "소리 (wav)", {"wav"}, "소리 고르기"},
    };
    for (const Case& c : cases) {
        f.shell.dialog_answers.push_back(fs::path("/home/u/고양이 \"사진\".png"));
        EXPECT_EQ(call("pick_file", std::string(R"({"kind":")") + c.kind + "\"}").result,
                  R"("/home/u/고양이 \"사진\".png")");
        EXPECT_EQ(f.shell.dialogs.back().filter->label, c.label);
        EXPECT_EQ(f.shell.dialogs.back().filter->extensions, c.extensions);
        EXPECT_EQ(f.shell.dialogs.back().title, c.title);
    }
    EXPECT_EQ(call("pick_file", R"({"kind":"Font"})").result, "null");
    EXPECT_FALSE(f.shell.dialogs.back().filter);
    f.shell.dialog_answers.push_back(fs::path("/tmp/\xff.wav"));
    EXPECT_EQ(call("pick_file", R"({"kind":"sound"})").result, "\"/tmp/\xef\xbf\xbd.wav\"");
}

TEST_F(ThemeCommandsTest, ThemeImagesAreStoredOncePerContent) {
    const std::string url = "data:image/gif;base64,R0lGODlh";
    RecordingReply first = call("save_theme_image", nlohmann::json{{"dataUrl", url}}.dump());
    const std::string name = "bg-" + [] {
        const std::string bytes = "GIF89a";
        char hex[17];
        std::snprintf(hex, sizeof hex, "%llx",
                      static_cast<unsigned long long>(fnv1a::hash64(
                          {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})));
        return std::string(hex);
    }() + ".gif";
    EXPECT_EQ(first.result, "\"" + (images() / name).string() + "\"");
    EXPECT_EQ(read_text(images() / name), "GIF89a");

    write_text(images() / name, "kept as it is");
    EXPECT_EQ(call("save_theme_image", nlohmann::json{{"dataUrl", url}}.dump()).result,
              first.result);
    EXPECT_EQ(read_text(images() / name), "kept as it is");
}

TEST_F(ThemeCommandsTest, ThemeImageNamesAndFailures) {
    struct Case {
        const char* url;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"data:,", "bg-cbf29ce484222325.png"},
        {"data:image/svg+xml;base64,", "bg-cbf29ce484222325.png"},
        {"data:image/jpeg;base64,", "bg-cbf29ce484222325.jpg"},
        {"data:image/jpg;base64,", "bg-cbf29ce484222325.jpg"},
        {"data:image/webp;base64,", "bg-cbf29ce484222325.webp"},
        {"data:image/GIF;base64,", "bg-cbf29ce484222325.png"},
        {"data:image/png;base64", std::nullopt},
        {"data:image/png;base64,Zh==", std::nullopt},
        {"data:image/png;base64,Zm9v,Zm9v", std::nullopt},
    };
    for (const Case& c : cases) {
        RecordingReply reply = call("save_theme_image", nlohmann::json{{"dataUrl", c.url}}.dump());
        EXPECT_EQ(reply.result, c.file ? "\"" + (images() / *c.file).string() + "\"" : "null")
            << c.url;
    }
    EXPECT_EQ(read_text(images() / "bg-cbf29ce484222325.png"), "");
    EXPECT_FALSE(theme_images::save({}, "data:,"));
}

// The page is told null; the reason stays with the caller that can use it.
TEST_F(ThemeCommandsTest, AThemeImageNotSavedSaysWhy) {
    struct Case {
        fs::path data_home;
        const char* url;
        const char* reason;
    };
    const Case cases[] = {
        {f.app.data_home, "data:image/png", "not a data URL: no comma"},
        {f.app.data_home,
         "data:,Zh==", "picture data: padded group with bits set that it does not use"},
        {{}, "data:,", "no application data folder"},
    };
    for (const Case& c : cases) {
        const auto saved = theme_images::save(c.data_home, c.url);
        ASSERT_FALSE(saved) << c.url;
        EXPECT_EQ(saved.error(), c.reason) << c.url;
    }
}
