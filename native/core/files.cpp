#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace files {

namespace fs = std::filesystem;

namespace {

bool write_all(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void sync_directory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

constexpr std::string_view kTemporarySuffix = ".XXXXXX";

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// A flushed temporary file next to `path` holding `bytes`; empty on failure,
// with the reason in `why`.
std::string write_temporary(const fs::path& path, std::string_view bytes, std::error_code& why) {
    std::string name = path.string() + std::string(kTemporarySuffix);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = last_error();
        return {};
    }
    bool ok = ::fchmod(fd, 0644) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) {
        why = last_error();
    }
    if (::close(fd) != 0 && ok) {
        why = last_error();
        ok = false;
    }
    if (!ok) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

// The name a temporary of `file_name` stands for, or empty when `file_name`
// is not of the form mkostemp makes from "<name>.XXXXXX".
std::string_view temporary_of(std::string_view file_name) {
    const std::size_t random = kTemporarySuffix.size() - 1;
    if (file_name.size() <= kTemporarySuffix.size() ||
        file_name[file_name.size() - kTemporarySuffix.size()] != '.') {
        return {};
    }
    const std::string_view tail = file_name.substr(file_name.size() - random);
    const bool letters_or_digits = std::all_of(tail.begin(), tail.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    return letters_or_digits ? file_name.substr(0, file_name.size() - kTemporarySuffix.size())
                             : std::string_view{};
}

}  // namespace

std::optional<std::string> read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

bool replace(const fs::path& path, std::string_view bytes, std::error_code* why) {
    std::error_code error;
    std::string temporary = write_temporary(path, bytes, error);
    if (temporary.empty() || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (!temporary.empty()) {
            error = last_error();
            ::unlink(temporary.c_str());
        }
        if (why != nullptr) {
            *why = error;
        }
        return false;
    }
    sync_directory(path.parent_path());
    return true;
}

bool create_new(const fs::path& path, std::string_view bytes) {
    std::error_code ignored;
    std::string temporary = write_temporary(path, bytes, ignored);
    if (temporary.empty()) {
        return false;
    }
    // link() never replaces: whoever created the name first wins.
    bool ok = ::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST;
    ::unlink(temporary.c_str());
    if (ok) {
        sync_directory(path.parent_path());
    }
    return ok;
}

void remove_temporaries(const fs::path& dir, const std::function<bool(std::string_view)>& owns) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file_name = it->path().filename().string();
        const std::string_view name = temporary_of(file_name);
        std::error_code type_ec;
        // symlink_status: a link is judged as itself, never by its target.
        if (!name.empty() && owns(name) &&
            it->symlink_status(type_ec).type() == fs::file_type::regular) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace files
