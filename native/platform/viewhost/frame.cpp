#include "platform/viewhost/frame.h"

#include "json_reader/json_reader.h"

namespace platform::viewhost {

std::string encode_frame(std::string_view json) {
    const auto size = static_cast<std::uint32_t>(json.size());
    std::string frame;
    frame.reserve(4 + json.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.push_back(static_cast<char>((size >> shift) & 0xff));
    }
    frame.append(json);
    return frame;
}

namespace {

// Why a frame's text is refused; empty when it is one JSON object that keeps
// the strict reader's rules.
std::string refusal(const result::Result<json_reader::Document>& read) {
    if (!read || !read->value.is_object()) {
        return "a frame that is not a JSON object";
    }
    if (!read->too_deep.empty()) {
        return "a frame nested too deep: " + json_reader::too_deep_error(*read);
    }
    if (!read->repeated_keys.empty()) {
        return "a frame with a repeated key: " +
               json_reader::display_path(*read->repeated_keys.begin());
    }
    return "";
}

}  // namespace

void FrameReader::feed(std::string_view bytes) {
    if (error_.empty()) {
        buffer_.append(bytes);
    }
}

std::optional<nlohmann::json> FrameReader::next() {
    if (!error_.empty() || buffer_.size() - start_ < 4) {
        return std::nullopt;
    }
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        size = (size << 8) | static_cast<unsigned char>(buffer_[start_ + i]);
    }
    if (size > kMaxFrame) {
        error_ = "oversized frame (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    if (buffer_.size() - start_ - 4 < size) {
        return std::nullopt;
    }
    result::Result<json_reader::Document> read =
        json_reader::parse(std::string_view(buffer_).substr(start_ + 4, size));
    start_ += 4 + size;
    // Drops consumed bytes once they outweigh what is left.
    if (start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    error_ = refusal(read);
    if (!error_.empty()) {
        return std::nullopt;
    }
    return std::move(read->value);
}

void FrameReader::finish() {
    if (error_.empty() && buffer_.size() != start_) {
        error_ = "truncated frame";
    }
}

}  // namespace platform::viewhost
