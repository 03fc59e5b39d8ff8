#include "core/store.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
  protected:
    fs::path file() const { return dir_.path() / "VELNO-Blinker" / "settings.json"; }
    fs::path backup() const { return dir_.path() / "VELNO-Blinker" / "settings.json.bak"; }
    const fs::path& base() const { return dir_.path(); }

    std::vector<fs::path> folder_entries() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(file().parent_path())) {
            out.push_back(e.path().filename());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    TempDir dir_;
};

}  // namespace

TEST_F(StoreTest, FirstStartCreatesTheFolderAndWritesTheDefaults) {
    models::Settings s = store::load(base() / "deeper" / "config");
    const fs::path path = base() / "deeper" / "config" / "VELNO-Blinker" / "settings.json";
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(s.reminders.size(), 3u);
    EXPECT_EQ(read_text(path), models::settings_to_file_text(s));
}

TEST_F(StoreTest, LegacyValuesAreMigratedAndSavedAtOnce) {
    write_text(file(), R"({"theme":"pink","titleColor":"#805b3d",
        "reminders":[{"id":"a","name":"n","kind":"daily","style":"card"}]})");
    models::Settings s = store::load(base());
    EXPECT_EQ(s.theme, "strawberry");
    EXPECT_EQ(s.title_color, "#614630");
    EXPECT_EQ(s.reminders[0].style, "image");
    EXPECT_EQ(read_text(file()), models::settings_to_file_text(s));
}

TEST_F(StoreTest, EveryLegacyThemeAndTitleColourHasItsReplacement) {
    const std::pair<const char*, const char*> themes[] = {
        {"pink", "strawberry"}, {"blue", "berry"}, {"green", "melon"},
        {"yellow", "lemon"},    {"soda", "soda"},  {"Pink", "Pink"}};
    for (const auto& [stored, loaded] : themes) {
        write_text(file(), std::string(R"({"theme":")") + stored + "\"}");
        EXPECT_EQ(store::load(base()).theme, loaded) << stored;
    }
    for (const char* legacy : {"#6b4423", "#805b3d", "#6e4f36"}) {
        write_text(file(), std::string(R"({"titleColor":")") + legacy + "\"}");
        EXPECT_EQ(store::load(base()).title_color, "#614630") << legacy;
    }
    write_text(file(), R"({"titleColor":"#6B4423"})");
    EXPECT_EQ(store::load(base()).title_color, "#6B4423");
}

TEST_F(StoreTest, DocumentsNeedingNoRepairAreNotRewritten) {
    for (const char* text : {"{}", R"({"unknownKey":1,"theme":"black"})"}) {
        write_text(file(), text);
        models::Settings s = store::load(base());
        EXPECT_EQ(read_text(file()), text);
        EXPECT_TRUE(s.reminders.empty());
    }
}

TEST_F(StoreTest, UnreadableDocumentsAreMovedAsideAndDefaultsUsedInMemory) {
    for (const char* text :
         {"{not json", R"({"reminders":[{"name":"no kind"}]})", "{\"theme\":\"\xc3\x28\"}"}) {
        write_text(backup(), "older backup");
        write_text(file(), text);
        models::Settings s = store::load(base());
        EXPECT_EQ(s.reminders.size(), 3u);
        EXPECT_FALSE(fs::exists(file())) << text;
        EXPECT_EQ(read_text(backup()), text);
    }
}

TEST_F(StoreTest, SaveReplacesTheFileAndLeavesNoTemporaryFiles) {
    models::Settings s = store::load(base());
    s.theme = "melon";
    store::save(base(), s);
    EXPECT_EQ(store::load(base()), s);
    EXPECT_EQ(folder_entries(), std::vector<fs::path>{"settings.json"});
}

TEST_F(StoreTest, SaveRecreatesADeletedFolder) {
    store::load(base());
    fs::remove_all(file().parent_path());
    store::save(base(), models::Settings{});
    EXPECT_EQ(read_text(file()), models::settings_to_file_text(models::Settings{}));
}

TEST_F(StoreTest, SaveThroughASymlinkKeepsTheLink) {
    const fs::path real = base() / "dotfiles" / "blinker.json";
    write_text(real, "{}");
    fs::create_directories(file().parent_path());
    fs::create_symlink(real, file());
    models::Settings s;
    s.theme = "lemon";
    store::save(base(), s);
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(store::load(base()).theme, "lemon");
}

TEST_F(StoreTest, SaveOfTextThatCannotBeWrittenKeepsTheOldFile) {
    store::save(base(), models::Settings{});
    models::Settings bad;
    bad.theme = "\xff";
    store::save(base(), bad);
    EXPECT_EQ(read_text(file()), models::settings_to_file_text(models::Settings{}));
}

TEST_F(StoreTest, AnEmptyBaseFallsBackToTheTemporaryDirectory) {
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", base().c_str(), 1);
    EXPECT_EQ(store::settings_file({}), file());
    if (old) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}
