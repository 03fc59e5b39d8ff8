// Reading JSON text strictly: repeated keys are remembered, nesting is
// bounded, and records are read member by member with errors naming the
// member by its path. Every reader here keeps the first problem it meets.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result/result.h"

namespace json_reader {

// nlohmann::json keeps object keys in a std::map, so nested objects are
// always written with byte-wise sorted keys.
using Json = nlohmann::json;

// Arrays and objects nest at most this deep in a Document's value: copying,
// comparing and writing a value recurse once per level.
inline constexpr std::size_t kMaxDepth = 512;

// A JSON text as parsed, plus the keys that were repeated within one object,
// each as a JSON pointer ("/reminders/0/kind"). The DOM keeps the last
// occurrence; RecordReader rejects repeats of the keys it is asked for.
struct Document {
    Json value;
    std::set<std::string> repeated_keys;
    // The pointer of the first array or object nested deeper than kMaxDepth,
    // which `value` leaves out; empty when there is none.
    std::string too_deep;
};

// Parses JSON text (UTF-8 checked). The error is the parser's description,
// at most a few hundred bytes; nesting too deep is no error here, only
// recorded in too_deep.
result::Result<Document> parse(std::string_view text);

// Parses JSON text, and a text nested too deep is an error too, naming the
// outermost member it happened in.
result::Result<Document> read(std::string_view text);

// The error for a document nested too deep, naming the member of the value
// at `within` (a JSON pointer) it happened in: "settings: nested deeper than
// 512 levels". Only for a document whose too_deep lies inside `within`.
std::string too_deep_error(const Document& doc, std::string_view within = "");

// A readable name for a JSON pointer in error texts: "/reminders/0/kind"
// becomes "reminders[0].kind", the root "document".
std::string display_path(const std::string& pointer);

// The first problem is the answer. A reader keeps the first error it meets,
// drops the later ones and skips its reads once one failed, so its caller
// checks once, at the end.
class FirstError {
  public:
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Keeps `error` unless an earlier one is kept already.
    void fail(std::string error) {
        if (ok()) {
            error_ = std::move(error);
        }
    }

  private:
    std::string error_;
};

// Reads one record, the JSON object at a pointer inside a Document, key by
// key. Absent keys leave their destination as it is; a key that was read
// must not be repeated in the record. Errors read "<path>: <what>".
class RecordReader : public FirstError {
  public:
    // A record that is absent or not an object is the first error.
    RecordReader(const Document& doc, std::string pointer);

    using FirstError::fail;
    void fail(const std::string& at, const std::string& what);

    const Json& object() const { return *value_; }
    const std::string& pointer() const { return pointer_; }
    std::string key_pointer(std::string_view key) const;

    // The value under `key`, or nullptr when absent.
    const Json* find(std::string_view key);
    void require(std::string_view key);

    void read(std::string_view key, std::string& out);
    void read(std::string_view key, bool& out);
    void read(std::string_view key, std::int64_t& out);  // unsigned beyond it is out of range
    void read(std::string_view key, double& out);        // integers too
    void read(std::string_view key, std::vector<std::string>& out);
    void read(std::string_view key, std::vector<std::int64_t>& out);
    void read(std::string_view key, Json& out);  // any value, null included

    // Arrays of records: `read_item(doc, item_pointer)` answers a Result<T>,
    // whose error is kept as it is.
    template <typename T, typename ReadItem>
    void read_records(std::string_view key, std::vector<T>& out, ReadItem read_item) {
        read_array(key, out, [&](const Json& /*item*/, const std::string& at, T& dest) {
            result::Result<T> item = read_item(doc_, at);
            if (!item) {
                return fail(item.error());
            }
            dest = *std::move(item);
        });
    }

  private:
    void read_integer(const Json& v, const std::string& at, std::int64_t& out);

    // All items or none: `out` changes only when every item was read.
    template <typename T, typename ReadItem>
    void read_array(std::string_view key, std::vector<T>& out, ReadItem read_item) {
        const Json* v = find(key);
        if (v == nullptr) {
            return;
        }
        std::string at = key_pointer(key);
        if (!v->is_array()) {
            return fail(at, expected("an array", *v));
        }
        std::vector<T> items(v->size());
        for (std::size_t i = 0; i < v->size() && ok(); ++i) {
            read_item((*v)[i], at + "/" + std::to_string(i), items[i]);
        }
        if (ok()) {
            out = std::move(items);
        }
    }

    static std::string expected(std::string_view what, const Json& value);

    const Document& doc_;
    const Json* value_;
    std::string pointer_;
};

}  // namespace json_reader
