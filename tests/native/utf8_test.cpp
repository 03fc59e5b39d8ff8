#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, StrictValidation) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {std::string("a\0b", 3), true},
        {"한글 🔔", true},
        {"\xC2\x80", true},          // U+0080, smallest two-byte form
        {"\xED\x9F\xBF", true},      // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", true},      // U+E000, just above them
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\x80", false},             // stray continuation byte
        {"\xC2", false},             // truncated
        {"\xE2\x82", false},
        {"\xE2\x82!", false},  // cut short by an ASCII byte
        {"\xC0\xAF", false},   // overlong '/'
        {"\xC1\xBF", false},
        {"\xE0\x80\xAF", false},
        {"\xE0\x9F\xBF", false},  // overlong U+07FF
        {"\xF0\x80\x80\xAF", false},
        {"\xF0\x8F\xBF\xBF", false},  // overlong U+FFFF
        {"\xED\xA0\x80", false},      // U+D800
        {"\xED\xBF\xBF", false},      // U+DFFF
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFE", false},
        {"\xFF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::is_valid(c.text), c.valid) << testing::PrintToString(c.text);
    }
    // A sequence cut short by the end of the view, not of the buffer behind it.
    EXPECT_FALSE(utf8::is_valid(std::string_view("\xE2\x82\xAC", 2)));
}

}  // namespace
