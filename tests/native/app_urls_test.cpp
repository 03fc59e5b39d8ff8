// Addresses of the app scheme: which a view may navigate to, and where each
// request is served from.
#include "platform/gtk/app_urls.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::gtk;

TEST(AppUrls, PagesAreAddressedOnTheAppOrigin) {
    EXPECT_EQ(app_page_uri("index.html?view=notify"), "app://localhost/index.html?view=notify");
}

TEST(AppUrls, OnlyTheApplicationsOwnPagesAreNavigable) {
    const std::pair<const char*, bool> cases[] = {
        {"app://localhost/index.html?view=settings", true},
        {"app://localhost/", true},
        {"app://localhost/file//home/u/page.html", false},
        {"app://localhost.evil/index.html", false},
        {"app://other/index.html", false},
        {"app://localhost", false},
        {"https://localhost/index.html", false},
        {"file:///home/u/dropped.png", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [uri, navigable] : cases) {
        EXPECT_EQ(is_navigable(uri), navigable) << uri;
    }
}

TEST(AppUrls, RequestsRouteToPackedFilesOrLocalFiles) {
    const std::pair<const char*, const char*> assets[] = {
        {"app://localhost/index.html?view=notify", "/index.html"},
        {"app://localhost/views/notify.js", "/views/notify.js"},
        {"app://localhost/a%20b/bild%20%C3%BC.png#top", "/a b/bild \xc3\xbc.png"},
    };
    for (const auto& [uri, path] : assets) {
        const Route route = route_of(uri);
        ASSERT_TRUE(std::holds_alternative<AssetRoute>(route)) << uri;
        EXPECT_EQ(std::get<AssetRoute>(route).path, path);
    }
    const std::pair<const char*, const char*> files[] = {
        {"app://localhost/file//home/u/My%20Pictures/%ED%95%9C.png", "/home/u/My Pictures/한.png"},
        {"app://localhost/file/home/u/a.mp3", "/home/u/a.mp3"},
        {"app://localhost/file//home/u/100%25%3F%23.txt?x=1", "/home/u/100%?#.txt"},
        {"app://localhost/file/", "/"},
    };
    for (const auto& [uri, path] : files) {
        const Route route = route_of(uri);
        ASSERT_TRUE(std::holds_alternative<FileRoute>(route)) << uri;
        EXPECT_EQ(std::get<FileRoute>(route).path, path);
    }
    for (const char* uri :
         {"app://localhost/file//a%2", "app://localhost/file//a%zz", "app://localhost/file//a%00b",
          "app://other/index.html", "https://localhost/index.html", "app://localhost/x%"}) {
        EXPECT_TRUE(std::holds_alternative<NoRoute>(route_of(uri))) << uri;
    }
}

}  // namespace
