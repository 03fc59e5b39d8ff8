// Frames on the socket between the tray process and its view host: a 4-byte
// big-endian length, then that many bytes of JSON text (one object).
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform::viewhost {

// Larger frames are refused: a command's arguments (a theme with its
// pictures) stay far below it, and a corrupt length cannot make us allocate
// gigabytes.
inline constexpr std::uint32_t kMaxFrame = 64u << 20;

// The frame carrying `json`.
std::string encode_frame(std::string_view json);

// Cuts a byte stream into frames and reads each, once, with the strict JSON
// reader: a frame nested too deep or with a key repeated is refused like one
// that is no JSON. After an error the stream is unusable and every further
// call returns nothing.
class FrameReader {
  public:
    void feed(std::string_view bytes);
    // The next whole frame's object, if one has arrived.
    std::optional<nlohmann::json> next();
    // Call at the end of the stream: a frame cut short is an error too.
    void finish();
    // Why the stream was refused; empty while it is sound.
    const std::string& error() const { return error_; }

  private:
    std::string buffer_;
    std::size_t start_ = 0;
    std::string error_;
};

}  // namespace platform::viewhost
