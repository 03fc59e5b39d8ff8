#include "json_reader/json_reader.h"

#include <limits>

namespace json_reader {

namespace {

std::string escape_pointer_token(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (char c : token) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// Follows the DOM parser's events to learn, for every object, which keys
// occurred more than once, and leaves out of the DOM the arrays and objects
// nested deeper than kMaxDepth, noting the first. The DOM itself keeps the
// last occurrence of a key.
class RepeatTracker {
  public:
    RepeatTracker(std::set<std::string>& repeated, std::string& too_deep)
        : repeated_(repeated), too_deep_(too_deep) {}

    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        // Inside a container left out, the parser still reports the starts
        // and keys (never the values or ends): nothing to follow there.
        if (static_cast<std::size_t>(depth) > frames_.size()) {
            return false;
        }
        using Event = Json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                if (frames_.size() == kMaxDepth) {
                    if (too_deep_.empty()) {
                        too_deep_ = child_pointer();
                    }
                    return false;
                }
                frames_.push_back({event == Event::array_start, 0, child_pointer(), {}});
                break;
            case Event::key: {
                Frame& top = frames_.back();
                pending_key_ = parsed.get<std::string>();
                if (!top.seen.insert(pending_key_).second) {
                    repeated_.insert(top.pointer + "/" + escape_pointer_token(pending_key_));
                }
                break;
            }
            case Event::object_end:
            case Event::array_end:
                frames_.pop_back();
                element_done();
                break;
            case Event::value:
                element_done();
                break;
        }
        return true;
    }

  private:
    struct Frame {
        bool is_array;
        std::size_t index;
        std::string pointer;
        std::set<std::string> seen;
    };

    std::string child_pointer() const {
        if (frames_.empty()) {
            return "";
        }
        const Frame& top = frames_.back();
        return top.pointer + "/" +
               (top.is_array ? std::to_string(top.index) : escape_pointer_token(pending_key_));
    }

    void element_done() {
        if (!frames_.empty() && frames_.back().is_array) {
            ++frames_.back().index;
        }
    }

    std::set<std::string>& repeated_;
    std::string& too_deep_;
    std::vector<Frame> frames_;
    std::string pending_key_;
};

// The parser quotes the token it stopped in, which may be a string of any
// length: keep error texts short, cut at a character boundary.
std::string bounded(std::string_view error) {
    constexpr std::size_t kLimit = 300;
    if (error.size() <= kLimit) {
        return std::string(error);
    }
    std::size_t cut = kLimit;
    while (cut > 0 && (static_cast<unsigned char>(error[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(error.substr(0, cut)) + "...";
}

std::string found(const Json& value) {
    if (value.is_number_float()) {
        return "a fractional number";
    }
    if (value.is_number()) {
        return "an integer";
    }
    return std::string("a value of type ") + value.type_name();
}

// The value at `pointer`, or nullptr when there is none.
const Json* locate(const Document& doc, const std::string& pointer) {
    try {
        return &doc.value.at(Json::json_pointer(pointer));
    } catch (const Json::exception&) {
        return nullptr;
    }
}

const Json kAbsent;

}  // namespace

result::Result<Document> parse(std::string_view text) {
    Document doc;
    try {
        doc.value = Json::parse(text, RepeatTracker(doc.repeated_keys, doc.too_deep));
    } catch (const Json::exception& e) {
        return result::fail(bounded(e.what()));
    }
    return doc;
}

result::Result<Document> read(std::string_view text) {
    result::Result<Document> doc = parse(text);
    if (doc && !doc->too_deep.empty()) {
        return result::fail(too_deep_error(*doc));
    }
    return doc;
}

std::string too_deep_error(const Document& doc, std::string_view within) {
    const std::size_t member_end = doc.too_deep.find('/', within.size() + 1);
    return display_path(doc.too_deep.substr(within.size(), member_end - within.size())) +
           ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
}

std::string display_path(const std::string& pointer) {
    std::string out;
    std::size_t pos = 0;
    while (pos < pointer.size()) {
        std::size_t next = pointer.find('/', pos + 1);
        std::string token =
            pointer.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        bool numeric = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
        if (numeric) {
            out += "[" + token + "]";
        } else {
            for (std::size_t i = 0; (i = token.find('~', i)) != std::string::npos; ++i) {
                token.replace(i, 2, token[i + 1] == '1' ? "/" : "~");
            }
            out += (out.empty() ? "" : ".") + token;
        }
        pos = next == std::string::npos ? pointer.size() : next;
    }
    return out.empty() ? "document" : out;
}

RecordReader::RecordReader(const Document& doc, std::string pointer)
    : doc_(doc), value_(locate(doc, pointer)), pointer_(std::move(pointer)) {
    if (value_ == nullptr) {
        value_ = &kAbsent;
        fail(pointer_, "missing");
    } else if (!value_->is_object()) {
        fail(pointer_, expected("an object", *value_));
    }
}

void RecordReader::fail(const std::string& at, const std::string& what) {
    if (ok()) {
        fail(display_path(at) + ": " + what);
    }
}

std::string RecordReader::key_pointer(std::string_view key) const {
    return pointer_ + "/" + escape_pointer_token(key);
}

const Json* RecordReader::find(std::string_view key) {
    if (!ok()) {
        return nullptr;
    }
    std::string at = key_pointer(key);
    if (doc_.repeated_keys.count(at) != 0) {
        fail(at, "key repeated in one record");
        return nullptr;
    }
    auto it = value_->find(key);
    return it == value_->end() ? nullptr : &*it;
}

void RecordReader::require(std::string_view key) {
    if (ok() && !value_->contains(key)) {
        fail(key_pointer(key), "missing required key");
    }
}

void RecordReader::read(std::string_view key, std::string& out) {
    if (const Json* v = find(key)) {
        if (!v->is_string()) {
            return fail(key_pointer(key), expected("a string", *v));
        }
        out = v->get<std::string>();
    }
}

void RecordReader::read(std::string_view key, bool& out) {
    if (const Json* v = find(key)) {
        if (!v->is_boolean()) {
            return fail(key_pointer(key), expected("a boolean", *v));
        }
        out = v->get<bool>();
    }
}

void RecordReader::read(std::string_view key, std::int64_t& out) {
    if (const Json* v = find(key)) {
        read_integer(*v, key_pointer(key), out);
    }
}

void RecordReader::read(std::string_view key, double& out) {
    if (const Json* v = find(key)) {
        if (!v->is_number()) {
            return fail(key_pointer(key), expected("a number", *v));
        }
        out = v->get<double>();
    }
}

void RecordReader::read(std::string_view key, std::vector<std::string>& out) {
    read_array(key, out, [this](const Json& item, const std::string& at, std::string& dest) {
        if (!item.is_string()) {
            return fail(at, expected("a string", item));
        }
        dest = item.get<std::string>();
    });
}

void RecordReader::read(std::string_view key, std::vector<std::int64_t>& out) {
    read_array(key, out, [this](const Json& item, const std::string& at, std::int64_t& dest) {
        read_integer(item, at, dest);
    });
}

void RecordReader::read(std::string_view key, Json& out) {
    if (const Json* v = find(key)) {
        out = *v;
    }
}

void RecordReader::read_integer(const Json& v, const std::string& at, std::int64_t& out) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        out = v.get<std::int64_t>();
    } else if (v.is_number_unsigned() &&
               v.get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out = static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else if (v.is_number_unsigned()) {
        fail(at, "integer out of range");
    } else {
        fail(at, expected("an integer", v));
    }
}

std::string RecordReader::expected(std::string_view what, const Json& found_value) {
    return "expected " + std::string(what) + ", found " + found(found_value);
}

}  // namespace json_reader
