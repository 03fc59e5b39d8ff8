#include "platform/viewhost/frame.h"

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
    const auto body = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + 4);
    nlohmann::json message = nlohmann::json::parse(body, body + size, nullptr, false);
    start_ += 4 + size;
    // Drops consumed bytes once they outweigh what is left.
    if (start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    // Text that is no JSON parses to a discarded value, which is no object.
    if (!message.is_object()) {
        error_ = "a frame that is not a JSON object";
        return std::nullopt;
    }
    return message;
}

void FrameReader::finish() {
    if (error_.empty() && buffer_.size() != start_) {
        error_ = "truncated frame";
    }
}

}  // namespace platform::viewhost
