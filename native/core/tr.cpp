#include "core/tr.h"

#include <cerrno>
#include <cstdlib>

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
    {"allReminders", "모든 알림 보기…", "All reminders…"},
    {"quit", "종료", "Quit"},
    {"tooltip", "VELNO-Blinker 건강 알림", "VELNO-Blinker health reminder"},
    {"winTitle", "VELNO-Blinker — 건강 알림", "VELNO-Blinker — Health Reminder"},
    {"pauseFor30", "30분 동안", "For 30 minutes"},
    {"pauseFor60", "1시간 동안", "For 1 hour"},
    {"pauseTomorrow", "내일까지", "Until tomorrow"},
    {"pauseResumed", "다시 시작할 때까지", "Until resumed"},
    {"nextAt", "{1} · {2}", "{1} · {2}"},
    {"paused", "일시 정지됨", "Paused"},
    {"pausedUntil", "일시 정지 · {1}까지", "Paused until {1}"},
    {"tomorrowAt", "내일 {1}", "tomorrow {1}"},
    {"away", "자리 비움 · 돌아오면 다시 알려 드려요", "Away · reminders wait for your return"},
    {"busy", "전체 화면·방해 금지 · 알림을 잠시 보류해요",
     "Full screen or do not disturb · toasts wait"},
    {"inCall", "통화 중 · 알림 대기", "In a call · reminders wait"},
    {"nothingNext", "예정된 알림 없음", "No reminders scheduled"},
    {"openingSettings", "설정 창을 여는 중…", "Opening settings…"},
    {"exportTheme", "테마 내보내기", "Export theme"},
    {"importTheme", "테마 적용하기", "Apply theme"},
    {"exportHistory", "알림 기록 내보내기", "Export reminder history"},
    {"pickFont", "글씨체 고르기", "Choose a font"},
    {"pickImage", "그림 고르기", "Choose a picture"},
    {"pickSound", "소리 고르기", "Choose a sound"},
    {"pickFile", "파일 고르기", "Choose a file"},
    {"settingsDamaged",
     "설정 파일이 손상되어 읽을 수 없었어요. 기본 설정으로 시작합니다. 손상된 파일은 "
     "그대로 보관했어요:\n{1}",
     "The settings file was damaged and could not be read, so the default settings are in "
     "use. The damaged file was kept as it was:\n{1}"},
    {"historyDamaged",
     "알림 기록 파일이 손상되어 새로 시작합니다. 손상된 파일은 그대로 보관했어요:\n{1}",
     "The reminder history file was damaged, so a new one was started. The damaged file was "
     "kept as it was:\n{1}"},
    {"diskFull", "디스크에 남은 공간이 없습니다", "the disk is full"},
    {"readOnly", "읽기 전용 저장소라 쓸 수 없습니다", "the storage is read-only"},
    {"noPermission", "쓸 권한이 없습니다", "permission denied"},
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

std::string locale_language(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* value : {lc_all, lc_messages, lang}) {
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("ko") ? "ko" : "en";
        }
    }
    return "en";
}

std::string system_language() {
    return locale_language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string tr(std::string_view language, std::string_view key,
               std::initializer_list<std::string_view> values) {
    std::string text = tr(language, key);
    int n = 1;
    for (std::string_view value : values) {
        const std::string slot = "{" + std::to_string(n++) + "}";
        if (const auto at = text.find(slot); at != std::string::npos) {
            text.replace(at, slot.size(), value);
        }
    }
    return text;
}

std::string error_reason(std::string_view language, std::error_code error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
            case ENOSPC:
            case EDQUOT:
                return tr(language, "diskFull");
            case EROFS:
                return tr(language, "readOnly");
            case EACCES:
            case EPERM:
                return tr(language, "noPermission");
            default:
                break;
        }
    }
    return error.message();
}
