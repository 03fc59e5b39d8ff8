// The theme container reader: any bytes classify as "invalid", "unsigned" or
// "plain"; and the same bytes sealed as a document open to themselves exactly
// when they are UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto.h"
#include "core/theme_files.h"
#include "core/utf8.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const theme_files::ImportResult read = theme_files::classify(bytes);
    FUZZ_CHECK(read.kind == "invalid" || read.kind == "unsigned" || read.kind == "plain");
    FUZZ_CHECK(read.json.has_value() == (read.kind != "invalid"));
    if (read.kind == "plain") {
        FUZZ_CHECK(*read.json == text);
    }
    if (read.json) {
        FUZZ_CHECK(utf8::is_valid(*read.json));
        FUZZ_CHECK(!read.to_json().empty());
    }

    const std::vector<std::uint8_t> sealed = crypto::theme_encrypt(text);
    FUZZ_CHECK(sealed.size() == crypto::theme_header_size + size);
    const theme_files::ImportResult opened = theme_files::classify(sealed);
    if (utf8::is_valid(text)) {
        FUZZ_CHECK(opened.kind == "unsigned" && opened.json && *opened.json == text);
    } else {
        FUZZ_CHECK(opened.kind == "invalid");
    }
    return 0;
}
