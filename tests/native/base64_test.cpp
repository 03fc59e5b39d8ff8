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

TEST(Base64, ARefusalSaysWhatIsWrongAndWhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"Zg=", "length 3 is not a multiple of 4"},
        {"Zm9v Zg=", "not a base64 digit at byte 4"},
        {"-_-_", "not a base64 digit at byte 0"},
        {"Z===", "not a base64 digit at byte 1"},
        {"Zm=v", "data after padding at byte 3"},
        {"Zg==Zg==", "not a base64 digit at byte 2"},
        {"Zh==", "padded group with bits set that it does not use"},
    };
    for (const auto& [text, reason] : cases) {
        const auto decoded = base64::decode(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error(), reason) << text;
    }
}
