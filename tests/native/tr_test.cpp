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
