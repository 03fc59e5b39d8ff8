#include "platform/assets/assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace platform::assets {

bool Table::valid() const {
    std::string_view previous;
    for (const Entry& entry : entries_) {
        if (entry.path.empty() || entry.path.front() != '/' || entry.path <= previous) {
            return false;
        }
        if (entry.offset > blob_.size() || entry.compressed_size > blob_.size() - entry.offset) {
            return false;
        }
        previous = entry.path;
    }
    return true;
}

const Entry* Table::find(std::string_view path) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                                     [](const Entry& e, std::string_view p) { return e.path < p; });
    if (it == entries_.end() || it->path != path) {
        return nullptr;
    }
    return &*it;
}

std::optional<std::string> Table::read(const Entry& entry) const {
    if (entry.offset > blob_.size() || entry.compressed_size > blob_.size() - entry.offset) {
        return std::nullopt;
    }
    std::string out(entry.size, '\0');
    std::size_t decoded_size = out.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(entry.compressed_size, blob_.data() + entry.offset, &decoded_size,
                                reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.size) {
        return std::nullopt;
    }
    return out;
}

}  // namespace platform::assets
