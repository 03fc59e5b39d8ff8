#include "core/path_json.h"

#include <nlohmann/json.hpp>

namespace path_json {

std::string to_json(const std::filesystem::path& path) {
    return nlohmann::json(path.string())
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace path_json
