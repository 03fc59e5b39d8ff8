// One scratch folder per fuzzing process, under the system temp dir; every
// file a target writes goes below it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::filesystem::path& fuzz_temp_dir() {
    static const std::filesystem::path dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "blinker-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzz_temp_dir(), ec);
        });
        return std::filesystem::path(tmpl);
    }();
    return dir;
}
