#include "core/tr.h"

#include <gtest/gtest.h>

TEST(Tr, OnlyExactlyEnSelectsEnglish) {
    struct Case {
        const char* language;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"en", "open", "Open settings"},
        {"en", "pause", "⏸ Pause"},
        {"en", "resume", "▶ Resume"},
        {"en", "test", "Test notification"},
        {"en", "quit", "Quit"},
        {"en", "tooltip", "BLINKER health reminder"},
        {"en", "winTitle", "BLINKER — Health Reminder"},
        {"ko", "open", "설정 열기"},
        {"ko", "pause", "⏸ 잠시 멈춤"},
        {"ko", "resume", "▶ 다시 시작"},
        {"ko", "test", "테스트 알림"},
        {"ko", "quit", "종료"},
        {"ko", "tooltip", "BLINKER 건강 알림"},
        {"ko", "winTitle", "BLINKER — 건강 알림"},
        {"EN", "quit", "종료"},
        {"en-US", "quit", "종료"},
        {"", "quit", "종료"},
        {"fr", "quit", "종료"},
        {"en", "unknownKey", "unknownKey"},
        {"ko", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tr(c.language, c.key), c.text) << c.language << "/" << c.key;
    }
}

TEST(Tr, TheLocaleLanguageIsKoreanOnlyForAKoreanLocale) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* language;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ko_KR.UTF-8", "ko"},   {nullptr, nullptr, "en_GB.UTF-8", "en"},
        {nullptr, nullptr, "de_DE.UTF-8", "en"},   {nullptr, "ko_KR.UTF-8", "en_US.UTF-8", "ko"},
        {"C", "ko_KR.UTF-8", "ko_KR.UTF-8", "en"}, {"", "", "ko", "ko"},
        {nullptr, nullptr, nullptr, "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locale_language(c.lc_all, c.lc_messages, c.lang), c.language)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}
