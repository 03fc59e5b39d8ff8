#include "json_reader/json_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace {

using json_reader::Json;
using json_reader::RecordReader;

struct Fields {
    std::string s = "unset";
    bool b = false;
    std::int64_t i = -1;
    double d = -1;
    std::vector<std::string> list{"unset"};
    std::vector<std::int64_t> ints{-1};
    Json any = "unset";
};

// Reads the record at `at` of `text`, "s" required, in one fixed order, and
// answers the reader's error ("" for none).
std::string read_fields(const std::string& text, const std::string& at, Fields& out) {
    const auto doc = json_reader::read(text);
    EXPECT_TRUE(doc) << doc.error();
    if (!doc) {
        return doc.error();
    }
    RecordReader r(*doc, at);
    r.require("s");
    r.read("s", out.s);
    r.read("b", out.b);
    r.read("i", out.i);
    r.read("d", out.d);
    r.read("list", out.list);
    r.read("ints", out.ints);
    r.read("any", out.any);
    EXPECT_EQ(r.ok(), r.error().empty());
    return r.error();
}

TEST(JsonReader, RecordsAreReadStrictlyAndTheFirstProblemIsNamedByItsPath) {
    struct Case {
        const char* at;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"/r", R"({"r":{"s":"x","b":true,"i":-3,"d":2,"list":["a"],"ints":[1],"any":null}})", ""},
        {"/r", R"({"r":{"s":"x","i":9223372036854775807}})", ""},
        // Only the keys read may not repeat, and only in the record itself.
        {"/r", R"({"r":{"s":"x","other":1,"other":2,"any":{"k":1,"k":2}}})", ""},
        {"/r", R"({"r":{}})", "r.s: missing required key"},
        {"/r", R"({"q":{}})", "r: missing"},
        {"/r", R"({"r":[1]})", "r: expected an object, found a value of type array"},
        {"", R"("text")", "document: expected an object, found a value of type string"},
        {"/r", R"({"r":{"s":1}})", "r.s: expected a string, found an integer"},
        {"/r", R"({"r":{"s":"x","b":null,"i":"7"}})",
         "r.b: expected a boolean, found a value of type null"},
        {"/r", R"({"r":{"s":"x","i":1.0}})", "r.i: expected an integer, found a fractional number"},
        {"/r", R"({"r":{"s":"x","i":9223372036854775808}})", "r.i: integer out of range"},
        {"/r", R"({"r":{"s":"x","d":"1"}})",
         "r.d: expected a number, found a value of type string"},
        {"/r", R"({"r":{"s":"x","list":"a"}})",
         "r.list: expected an array, found a value of type string"},
        {"/r", R"({"r":{"s":"x","list":["a",["b"]]}})",
         "r.list[1]: expected a string, found a value of type array"},
        {"/r", R"({"r":{"s":"x","ints":[1,2,true]}})",
         "r.ints[2]: expected an integer, found a value of type boolean"},
        {"/r", R"({"r":{"s":"x","s":"y"}})", "r.s: key repeated in one record"},
        {"/x~1y/0", R"({"x/y":[{"s":"x","any":1,"any":2}]})",
         "x/y[0].any: key repeated in one record"},
    };
    for (const Case& c : cases) {
        Fields out;
        EXPECT_EQ(read_fields(c.text, c.at, out), c.error) << c.text;
    }
}

TEST(JsonReader, ReadValuesLandAndAfterAProblemNothingMoreIsWritten) {
    Fields read;
    ASSERT_EQ(read_fields(R"({"r":{"s":"x","i":7,"d":2,"list":[],"ints":[4,5],"any":{"k":[1]}}})",
                          "/r", read),
              "");
    EXPECT_EQ(read.s, "x");
    EXPECT_FALSE(read.b);  // absent: left as it was
    EXPECT_EQ(read.i, 7);
    EXPECT_EQ(read.d, 2.0);
    EXPECT_TRUE(read.list.empty());
    EXPECT_EQ(read.ints, (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(read.any, Json::parse(R"({"k":[1]})"));

    // An array is taken whole or not at all, and the reads after it are skipped.
    Fields failed;
    EXPECT_NE(read_fields(R"({"r":{"s":"x","ints":[4,true],"any":1}})", "/r", failed), "");
    EXPECT_EQ(failed.s, "x");
    EXPECT_EQ(failed.ints, std::vector<std::int64_t>{-1});
    EXPECT_EQ(failed.any, "unset");
}

TEST(JsonReader, RepeatedKeysAreRememberedAsPointersWhileTheLastOccurrenceIsKept) {
    const auto doc =
        json_reader::read(R"({"a":{"k":1,"k":2},"l":[0,{"x/y":1,"x/y":2,"~":1,"~":2}],"a":3})");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->repeated_keys, (std::set<std::string>{"/a", "/a/k", "/l/1/x~1y", "/l/1/~0"}));
    EXPECT_EQ(doc->value, Json::parse(R"({"a":3,"l":[0,{"x/y":2,"~":2}]})"));
}

TEST(JsonReader, ParserErrorsStayShortAndCutAtACharacter) {
    // The parser quotes the whole string it stopped in.
    for (const std::string lead : {"", "x", "xx"}) {
        std::string text = "{\"theme\":\"" + lead;
        for (int i = 0; i < 400000; ++i) {
            text += "가";
        }
        text += "\x01\"}";
        const auto parsed = json_reader::read(text);
        ASSERT_FALSE(parsed);
        EXPECT_LE(parsed.error().size(), 303u);
        EXPECT_TRUE(parsed.error().ends_with("...")) << parsed.error();
        EXPECT_TRUE(utf8::is_valid(parsed.error())) << parsed.error();
        EXPECT_NE(parsed.error().find("control character"), std::string::npos) << parsed.error();
    }
}

TEST(JsonReader, ParsingLeavesOutWhatNestsTooDeepAndNotesTheFirst) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto doc =
        json_reader::parse(R"({"a":[1,)" + deep + R"(,2],"b":{"k":1,"k":2},"c":)" + deep + "}");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->too_deep.substr(0, 12), "/a/1/0/0/0/0");
    // What nests within the limit stays, and so does what follows.
    EXPECT_EQ(doc->value["a"].size(), 3u);
    EXPECT_EQ(doc->value["a"][2], 2);
    EXPECT_EQ(doc->value["b"], Json::parse(R"({"k":2})"));
    EXPECT_EQ(doc->repeated_keys, std::set<std::string>{"/b/k"});
    EXPECT_EQ(json_reader::too_deep_error(*doc), "a: nested deeper than 512 levels");
    EXPECT_EQ(json_reader::too_deep_error(*doc, "/a"), "[1]: nested deeper than 512 levels");
    EXPECT_EQ(json_reader::read(deep).error(), "[0]: nested deeper than 512 levels");
}

}  // namespace
