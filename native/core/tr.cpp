#include "core/tr.h"

namespace {

struct Text {
    std::string_view key;
    std::string_view ko;
    std::string_view en;
};

constexpr Text kTexts[] = {
    {"open", "설정 열기", "Open settings"},
    {"pause", "⏸ 잠시 멈춤", "⏸ Pause"},
    {"resume", "▶ 다시 시작", "▶ Resume"},
    {"test", "테스트 알림", "Test notification"},
    {"quit", "종료", "Quit"},
    {"tooltip", "BLINKER 건강 알림", "BLINKER health reminder"},
    {"winTitle", "BLINKER — 건강 알림", "BLINKER — Health Reminder"},
    {"exportTheme", "테마 내보내기", "Export theme"},
    {"importTheme", "테마 적용하기", "Apply theme"},
    {"pickFont", "글씨체 고르기", "Choose a font"},
    {"pickImage", "그림 고르기", "Choose a picture"},
    {"pickSound", "소리 고르기", "Choose a sound"},
    {"pickFile", "파일 고르기", "Choose a file"},
};

}  // namespace

std::string tr(std::string_view language, std::string_view key) {
    for (const Text& text : kTexts) {
        if (text.key == key) {
            return std::string(language == "en" ? text.en : text.ko);
        }
    }
    return std::string(key);
}
