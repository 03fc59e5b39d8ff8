#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>

TEST(Base64, OnlyCanonicalStandardBase64Decodes) {
    const std::pair<const char*, const char*> valid[] = {
        {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"+/+/", "\xfb\xff\xbf"}};
    for (const auto& [text, bytes] : valid) {
        auto decoded = base64::decode(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), bytes);
    }
    for (const char* text : {"Zh==", "Zm9=", "Zg=", "Zg", "Z===", "====", "Zg==Zg==", "Zm9v\n",
                             " Zm9v", "-_-_", "Zm=v"}) {
        EXPECT_FALSE(base64::decode(text)) << text;
    }
}
