// The settings reader: any text either parses or is rejected, and whatever
// parses is written back (file and compact form) and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/models.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const models::Result<models::Settings> parsed = models::parse_settings(text);
    FUZZ_CHECK(parsed.ok() == parsed.error().empty());
    if (!parsed) {
        return 0;
    }
    const std::string file_text = models::settings_to_file_text(*parsed);
    const std::string compact = models::settings_to_compact(*parsed);
    for (const std::string& written : {file_text, compact}) {
        const models::Result<models::Settings> again = models::parse_settings(written);
        FUZZ_CHECK(again);
        FUZZ_CHECK(*again == *parsed);
    }
    FUZZ_CHECK(models::settings_to_file_text(*models::parse_settings(file_text)) == file_text);
    return 0;
}
