// Reading numbers, kinds and nesting from JSON: content refuses what does not fit its field;
// saved records clamp or drop the one member and keep reading.
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>

namespace strat {
namespace {

// Feeds JSON with oversized numbers, wrong kinds and deep nesting to the reflection readers, then
// checks both the resulting fields and the exact fault text. FromJson and FromJsonText take the
// record path, while FieldTraits::Read with an error list in its ReadContext takes the content
// path. Numbers has a field for each kind under test. Its scalar defaults are not zero, so a field
// left alone (still 7) can be told from one that was overwritten with 0.
struct Numbers {
    int i = 7;
    unsigned u = 7;
    float f = 7;
    double d = 7;
    Key k = Key::A;
    int limited = 5;
    std::vector<int> list;
    Vec3 v{0};
    void Reflect(Reflector& r) {
        r("i", i)("u", u)("f", f)("d", d)("k", k)("limited", limited, {0, 10})("list", list)("v", v);
    }
};

// Keeps only the field and message of each fault, in the order reported. Comparing the whole list
// makes an extra, missing or reordered fault fail the case.
std::vector<std::string> Lines(const std::vector<LoadError>& errors) {
    std::vector<std::string> v;
    for (const LoadError& e : errors) v.push_back(e.field + ": " + e.message);
    return v;
}

// What a saved record with each value keeps, and the fault it reports.
TEST(RecordNumbers, OutOfRangeIsClampedWrongKindIsDroppedAndTheRestIsRead) {
    struct Case {
        const char* json;
        std::vector<std::string> faults;
        std::function<bool(const Numbers&)> kept;
    };
    const std::string intRange = " is out of range (-2147483648 to 2147483647); clamped to ";
    // The limits are those of float but are printed with the digits of a double, which is why the
    // text is longer than a float needs.
    const std::string floatRange =
        " is out of range (-3.4028234663852886e+38 to 3.4028234663852886e+38); clamped to ";
    // The upper bound comes from the name table, so this text stays right when keys are added.
    const std::string keyRange =
        " (expected a name or 0.." + std::to_string(EnumNames(Key{}).size() - 1) + ")";
    // 4294967296 and 4294967297 are 2^32 and 2^32 + 1: cut to 32 bits they would become a
    // plausible 0 and 1, so the cases insist on INT_MAX. A whole number written as 3.0 fits an
    // int, but 2.5 is dropped and leaves 7. An enum value outside its names is dropped rather than
    // clamped, since the nearest key would be just as wrong.
    const Case cases[] = {
        {R"({"i": 4294967296})",
         {"i: 4294967296" + intRange + "2147483647"},
         [](const Numbers& n) { return n.i == INT_MAX; }},
        {R"({"i": 4294967297, "d": 2})",
         {"i: 4294967297" + intRange + "2147483647"},
         [](const Numbers& n) { return n.i == INT_MAX && n.d == 2; }},
        {R"({"i": 1e10})",
         {"i: 10000000000.0" + intRange + "2147483647"},
         [](const Numbers& n) { return n.i == INT_MAX; }},
        {R"({"i": -3e9})",
         {"i: -3000000000.0" + intRange + "-2147483648"},
         [](const Numbers& n) { return n.i == INT_MIN; }},
        {R"({"i": 18446744073709551615})",
         {"i: 18446744073709551615" + intRange + "2147483647"},
         [](const Numbers& n) { return n.i == INT_MAX; }},
        {R"({"i": 3.0, "u": 4294967295})", {}, [](const Numbers& n) { return n.i == 3 && n.u == UINT_MAX; }},
        {R"({"i": 2.5, "f": 2})",
         {"i: expected an integer, got 2.5"},
         [](const Numbers& n) { return n.i == 7 && n.f == 2; }},
        {R"({"i": "3"})",
         {"i: expected an integer, got the string \"3\""},
         [](const Numbers& n) { return n.i == 7; }},
        {R"({"u": -1})",
         {"u: -1 is out of range (0 to 4294967295); clamped to 0"},
         [](const Numbers& n) { return n.u == 0; }},
        {R"({"f": 1e39})",
         {"f: 1e+39" + floatRange + "3.4028234663852886e+38"},
         [](const Numbers& n) { return n.f == std::numeric_limits<float>::max(); }},
        {R"({"f": -1e300, "d": 1e300})",
         {"f: -1e+300" + floatRange + "-3.4028234663852886e+38"},
         [](const Numbers& n) { return n.f == -std::numeric_limits<float>::max() && n.d == 1e300; }},
        {R"({"k": 2000000000})",
         {"k: no value 2000000000" + keyRange},
         [](const Numbers& n) { return n.k == Key::A; }},
        {R"({"k": -1})", {"k: no value -1" + keyRange}, [](const Numbers& n) { return n.k == Key::A; }},
        {R"({"k": 48, "limited": 10})",
         {},
         [](const Numbers& n) { return n.k == Key::F1 && n.limited == 10; }},
        {R"({"limited": 11})",
         {"limited: 11 is out of range (0 to 10); clamped to 10"},
         [](const Numbers& n) { return n.limited == 10; }},
        {R"({"list": [1, 4294967296, "x"]})",
         {"list[1]: 4294967296" + intRange + "2147483647",
          "list[2]: expected an integer, got the string \"x\""},
         [](const Numbers& n) {
             // The string at index 2 is dropped but its slot stays as 0, so the list keeps its
             // length and later elements would keep their indexes.
             return n.list == std::vector<int>{1, INT_MAX, 0};
         }},
        {R"({"v": [1, 1e39, 2]})",
         {"v[1]: 1e+39" + floatRange + "3.4028234663852886e+38"},
         [](const Numbers& n) { return n.v == Vec3(1, std::numeric_limits<float>::max(), 2); }},
        {R"({"v": 1e39})",
         {"v: 1e+39" + floatRange + "3.4028234663852886e+38"},
         [](const Numbers& n) { return n.v == Vec3(std::numeric_limits<float>::max()); }},
        {R"({"list": [[[1]]], "i": 1})",
         {"list[0]: expected an integer, got a list of 1 value"},
         [](const Numbers& n) { return n.list == std::vector<int>{0} && n.i == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Numbers n;
        EXPECT_EQ(Lines(FromJson(Json::parse(c.json), n)), c.faults);
        EXPECT_TRUE(c.kept(n));
        // What was kept saves and reads back without a fault.
        Numbers again;
        EXPECT_TRUE(FromJson(ToJson(n), again).empty());
        // Numbers has no equality operator, so the two are compared through their JSON.
        EXPECT_EQ(ToJson(again), ToJson(n));
    }
}

// Content reads the same values but changes nothing: the fault refuses the file.
TEST(ContentNumbers, OutOfRangeIsAFaultAndTheFieldIsUntouched) {
    // These messages end after the range, without the "clamped to" part of the record faults,
    // because no replacement value is stored.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"i": 4294967296})", "i: 4294967296 is out of range (-2147483648 to 2147483647)"},
        {R"({"f": 1e39})", "f: 1e+39 is out of range (-3.4028234663852886e+38 to 3.4028234663852886e+38)"},
        {R"({"limited": -1})", "limited: -1 is out of range (0 to 10)"},
        {R"({"v": [0, 0, -1e39]})",
         "v[2]: -1e+39 is out of range (-3.4028234663852886e+38 to 3.4028234663852886e+38)"},
    };
    for (const auto& [json, fault] : cases) {
        SCOPED_TRACE(json);
        std::vector<LoadError> errors;
        ReadContext c;
        // The context holds only a pointer, so the list must outlive the read.
        c.errors = &errors;
        Numbers n;
        FieldTraits<Numbers>::Read(c, Json::parse(json), n);
        EXPECT_EQ(Lines(errors), std::vector<std::string>{fault});
        EXPECT_EQ(n.i, 7);
        EXPECT_EQ(n.f, 7);
        EXPECT_EQ(n.limited, 5);
        EXPECT_EQ(n.v, Vec3(0));
    }
}

// The limit is inclusive: 64 open brackets pass and 65 do not. The 100000 unclosed brackets must
// give the depth message and not a parse error, which shows that depth is checked first. Brackets
// inside a string do not count, even after an escaped quote, so the scan has to follow string and
// escape state.
TEST(JsonText, DepthIsBoundedBeforeParsingAndFaultsNeverEchoWholeValues) {
    struct Case {
        std::string text;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {std::string(64, '[') + std::string(64, ']'), true, ""},
        {std::string(65, '[') + std::string(65, ']'), false, "nested deeper than 64 levels"},
        {std::string(100000, '['), false, "nested deeper than 64 levels"},
        {"{\"a\": \"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"}", true, ""},
        {R"({"a": 1e309})", false, "number overflow"},
        {R"({"a": )", false, "parse error"},
    };
    for (const Case& c : cases) {
        // Only the start of the text is traced, as one case is 100000 characters long.
        SCOPED_TRACE(c.text.substr(0, 80));
        Json j;
        std::string error;
        EXPECT_EQ(ParseJson(c.text, j, error, kSaveJsonDepth), c.ok);
        // A substring is enough here, because parser messages carry more wording than the part
        // that matters.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    // A deep value that got past a parser elsewhere is described, not serialised.
    const std::string deep = "{\"list\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    Numbers n;
    // Calling Json::parse directly bypasses the depth limit of ParseJson. The fault may then look
    // only at the outermost level of the value, "a list of 1 value", since writing out 100000
    // levels recursively could exhaust the stack.
    const Json j = Json::parse(deep);
    EXPECT_EQ(Lines(FromJson(j, n)),
              std::vector<std::string>{"list[0]: expected an integer, got a list of 1 value"});
    // A long string is cut to its first 43 characters plus three dots, so a fault stays one short
    // line.
    EXPECT_EQ(DescribeJson(Json(std::string(1000, 'x'))), "the string \"" + std::string(43, 'x') + "...\"");
}

TEST(RecordText, UnreadableTextLeavesTheRecordAndNonFiniteValuesSaveAsNumbers) {
    // Three ways for a whole text to be unusable: nested too deep, a number no double can hold,
    // and valid JSON that is not an object. Each gives a single fault that begins with the name
    // passed in, "prefs".
    const std::pair<std::string, std::string> unreadable[] = {
        {"[" + std::string(100000, '[') + "]", "prefs: not valid JSON: nested deeper than 64 levels"},
        {R"({"i": 1e309})",
         "prefs: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e309'"},
        {"5", "prefs: expected an object, got 5"},
    };
    for (const auto& [text, fault] : unreadable) {
        SCOPED_TRACE(fault);
        Numbers n;
        std::vector<LoadError> faults;
        EXPECT_FALSE(FromJsonText(text, n, faults, "prefs"));
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].Format(), fault);
        EXPECT_EQ(n.i, 7);
    }
    Numbers n;
    std::vector<LoadError> faults;
    // The result tells whether the text was readable, not whether it was free of faults: i is
    // clamped and reported, d is still read as 3, and the call returns true.
    EXPECT_TRUE(FromJsonText(R"({"i": 4294967297, "d": 3})", n, faults));
    EXPECT_EQ(faults.size(), 1u);
    EXPECT_EQ(n.i, INT_MAX);
    EXPECT_EQ(n.d, 3);

    // JSON has no notation for infinity or NaN, so saving must replace them. Infinities become the
    // nearest float limit and NaN becomes 0.
    n.f = std::numeric_limits<float>::infinity();
    n.d = std::nan("");
    n.v = Vec3(-std::numeric_limits<float>::infinity());
    const Json saved = ToJson(n);
    EXPECT_EQ(saved["f"], std::numeric_limits<float>::max());
    EXPECT_EQ(saved["d"], 0.0);
    EXPECT_EQ(saved["v"][0], std::numeric_limits<float>::lowest());
    Numbers back;
    // The replacements lie exactly on the range limits or inside them, so reading them back must
    // not report a clamp.
    EXPECT_TRUE(FromJson(saved, back).empty());
}

} // namespace
} // namespace strat
