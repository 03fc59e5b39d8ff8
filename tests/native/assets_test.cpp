// The packer and the packed table: every fixture file comes back byte for
// byte under its absolute path with its MIME type; damaged data is refused.
#include "platform/assets/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

const platform::assets::Table& fixture_assets();

namespace {

using platform::assets::Entry;
using platform::assets::Table;

std::string read_source(const std::string& relative) {
    std::ifstream in(std::filesystem::path(BLINKER_ASSET_FIXTURES) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Assets, EveryFileComesBackUnderItsPathWithItsType) {
    struct Case {
        const char* path;
        const char* mime;
    };
    const Case cases[] = {
        {"/index.html", "text/html"},
        {"/core/mod.js", "text/javascript"},
        {"/styles.css", "text/css"},
        {"/a b/bild \xc3\xbc.png", "image/png"},
        {"/f.ttf", "font/ttf"},
        {"/empty.txt", "text/plain"},
        {"/data.xyz", "application/octet-stream"},
    };
    const Table& table = fixture_assets();
    ASSERT_TRUE(table.valid());
    EXPECT_EQ(table.entries().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Entry* entry = table.find(c.path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->mime, c.mime);
        EXPECT_EQ(table.read(*entry), read_source(c.path + 1));
    }
}

TEST(Assets, OnlyExactAbsolutePathsAreFound) {
    const Table& table = fixture_assets();
    for (const char* path : {"index.html", "/index.htm", "/core", "/core/", "/.hidden", "/", "",
                             "/core/mod.js/", "//index.html"}) {
        EXPECT_EQ(table.find(path), nullptr) << path;
    }
}

TEST(Assets, DamagedDataIsRefused) {
    const unsigned char garbage[] = {0xff, 0xfe, 0x01, 0x02, 0x03, 0x04};
    const Entry entries[] = {
        {"/bad", "text/plain", 0, sizeof garbage, 10},
        {"/outside", "text/plain", 4, sizeof garbage, 10},
    };
    const Table table(entries, garbage);
    EXPECT_FALSE(table.valid());
    EXPECT_EQ(table.read(entries[0]), std::nullopt);
    EXPECT_EQ(table.read(entries[1]), std::nullopt);
}

TEST(Assets, AnEntryWithTheWrongSizeIsRefused) {
    const Table& fixture = fixture_assets();
    Entry entry = *fixture.find("/index.html");
    entry.size += 1;
    EXPECT_EQ(fixture.read(entry), std::nullopt);
}

TEST(Assets, UnsortedOrRelativePathsMakeATableInvalid) {
    const unsigned char blob[] = {0};
    const Entry unsorted[] = {{"/b", "", 0, 0, 0}, {"/a", "", 0, 0, 0}};
    const Entry relative[] = {{"a", "", 0, 0, 0}};
    EXPECT_FALSE(Table(unsorted, blob).valid());
    EXPECT_FALSE(Table(relative, blob).valid());
}

TEST(Assets, TheEmbeddedWebUiHasItsEntryPage) {
    const Table& table = platform::assets::embedded();
    ASSERT_TRUE(table.valid());
    const Entry* index = table.find("/index.html");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->mime, "text/html");
    const auto html = table.read(*index);
    ASSERT_TRUE(html);
    EXPECT_NE(html->find("main.js"), std::string::npos);
}

}  // namespace
