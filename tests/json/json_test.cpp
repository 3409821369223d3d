/*
 * Pins down how records and dictionaries pass between C++ and JSON text. A few small structs
 * supply the field shapes that are written to text and read back, while free-form objects are read
 * into a dictionary and looked up by key. Three outcomes are kept apart: a value, no object for
 * empty text, and JsonError for bad data. The limit tests build input that is too deep or too
 * long. The tests share no mutable state, so they can run in any order.
 */
#include "services/json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Point {
    int x = 0;
    int y = 0;
};
// Lists the fields from outside the struct, while Sample and Box list theirs inside. Both forms
// must work, also when one record is nested in another.
KV_JSON_RECORD(Point, x, y)

// Declaration order deliberately not alphabetical.
struct Sample {
    std::string zeta;
    bool alpha = false;
    // The defaults of count and ratio are not zero, so a kept default can be told from a value
    // that was merely zeroed.
    int count = 7;
    double ratio = 0.5;
    float small = 0.0f;
    Point origin;
    std::vector<Point> path;
    std::vector<std::string> tags;
    std::optional<int> maybe;
    // The order of this list is the order of the keys in the written text.
    KV_JSON_FIELDS(zeta, alpha, count, ratio, small, origin, path, tags, maybe)
};

// Shows that the field list also works inside a template, with a record as the type argument.
template <class T>
struct Box {
    bool ok = false;
    T value{};
    KV_JSON_FIELDS(ok, value)
};

TEST(JsonWrite, CompactInDeclarationOrder) {
    Sample s;
    // Quotes and backslashes are escaped on output, while the non-ASCII letter passes through as
    // it is.
    s.zeta = "z \"q\" \\ é";
    s.alpha = true;
    s.count = -3;
    s.ratio = 1.25;
    // A whole float keeps its fraction mark: 2.0f is written as 2.0, not 2.
    s.small = 2.0f;
    s.origin = {1, 2};
    s.path = {{3, 4}, {5, 6}};
    s.tags = {"a", "b"};
    EXPECT_EQ(Json::ToJson(s),
              R"({"zeta":"z \"q\" \\ é","alpha":true,"count":-3,"ratio":1.25,"small":2.0,)"
              R"("origin":{"x":1,"y":2},"path":[{"x":3,"y":4},{"x":5,"y":6}],"tags":["a","b"],)"
              R"("maybe":null})");
    EXPECT_EQ(Json::ToJson(Box<Point>{true, {9, 8}}), R"({"ok":true,"value":{"x":9,"y":8}})");
}

TEST(JsonWrite, MissingRecordIsEmptyTextAndBadValuesRaise) {
    // The counterpart of reading: no record is written as empty text, and empty text is read as no
    // record.
    EXPECT_EQ(Json::ToJson(std::optional<Point>{}), "");
    EXPECT_EQ(Json::ToJson(std::optional<Point>{Point{1, 1}}), R"({"x":1,"y":1})");

    Sample badText;
    badText.zeta = std::string("\xff\xfe", 2);  // not UTF-8
    EXPECT_THROW((void)Json::ToJson(badText), Json::JsonError);
    Sample nan;
    // JSON has no notation for NaN, so writing one has to raise.
    nan.ratio = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW((void)Json::ToJson(nan), Json::JsonError);
}

TEST(JsonRead, RoundTrip) {
    Sample s;
    s.zeta = "text";
    s.count = 42;
    s.path = {{1, 2}};
    s.maybe = 5;
    const auto back = Json::FromJson<Sample>(Json::ToJson(s));
    ASSERT_TRUE(back);
    // Sample has no equality operator, so the two objects are compared through their written text.
    EXPECT_EQ(Json::ToJson(*back), Json::ToJson(s));
}

TEST(JsonRead, UnknownKeysIgnoredMissingAndNullKeepDefaults) {
    // A nested record follows the same rules: origin gets y from the input, keeps x at 0 and
    // ignores z.
    const auto s = Json::FromJson<Sample>(
        R"({"extra":{"deep":[1,2,{"x":"no"}]},"count":3,"zeta":null,"origin":{"y":4,"z":1}})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->zeta, "");
    EXPECT_FALSE(s->alpha);
    EXPECT_DOUBLE_EQ(s->ratio, 0.5);
    EXPECT_EQ(s->origin.x, 0);
    EXPECT_EQ(s->origin.y, 4);
    EXPECT_FALSE(s->maybe);
    // Key order of the input does not matter.
    const auto p = Json::FromJson<Point>(R"({"y":2,"x":1})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 1);
    EXPECT_EQ(p->y, 2);
}

TEST(JsonRead, EmptyTextGivesNoObject) {
    EXPECT_FALSE(Json::FromJson<Point>(""));
}

// Every one of these is a data error, never a default or a crash.
TEST(JsonRead, DataErrorsRaise) {
    // The numeric cases sit just past the limits: 2147483648 is one above the largest 32-bit int,
    // and 1e39 exceeds the largest float, about 3.4e38. A single space is an error, unlike text of
    // length zero.
    const char* cases[] = {
        // not an object at the top
        "null",
        "[]",
        "1",
        "\"x\"",
        "true",
        " ",
        // malformed
        "{",
        R"({"x":1)",
        R"({"x":1,})",
        "<html><body>502 Bad Gateway</body></html>",
        R"({"x":01})",
        "{\"zeta\":\"\xff\"}",
        // wrong types
        R"({"zeta":5})",
        R"({"alpha":"true"})",
        R"({"alpha":1})",
        R"({"count":"7"})",
        R"({"count":1.5})",
        R"({"count":true})",
        R"({"ratio":"0.5"})",
        R"({"origin":[1,2]})",
        R"({"origin":{"x":"1"}})",
        R"({"path":{"x":1}})",
        R"({"path":[1]})",
        R"({"tags":[1]})",
        R"({"maybe":"1"})",
        // integers out of range
        R"({"count":2147483648})",
        R"({"count":-2147483649})",
        R"({"count":18446744073709551615})",
        R"({"count":1e300})",
        // floating-point numbers beyond the field's range
        R"({"small":1e39})",
        R"({"small":-3.5e38})",
    };
    for (const char* text : cases) {
        // The input is streamed into the message because all the cases share this one line.
        EXPECT_THROW((void)Json::FromJson<Sample>(text), Json::JsonError) << text;
    }
}

TEST(JsonRead, IntegralFloatAcceptedForInt) {
    // A fraction of zero loses nothing, so 3.0 is accepted for an int, while 1.5 is refused in the
    // cases above.
    const auto s = Json::FromJson<Sample>(R"({"count":3.0,"ratio":2})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 3);
    EXPECT_DOUBLE_EQ(s->ratio, 2.0);
}

// Builds balanced brackets: depth 2 gives [[]].
std::string Nested(std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonLimits, DepthIsCappedBeforeParsing) {
    // At the cap: {"extra": [[...]]} with 64 levels in all parses and is ignored.
    const std::string atCap = R"({"extra":)" + Nested(Json::kMaxDepth - 1, '[', ']') + "}";
    EXPECT_TRUE(Json::FromJson<Sample>(atCap));
    // The outer object counts as one level, so kMaxDepth arrays inside it make one level too many.
    const std::string overCap = R"({"extra":)" + Nested(Json::kMaxDepth, '[', ']') + "}";
    EXPECT_THROW((void)Json::FromJson<Sample>(overCap), Json::JsonError);
    // Far too deep to parse recursively; refused by the scan, not by the stack.
    const std::string hostile = Nested(1'000'000, '[', ']');
    EXPECT_THROW((void)Json::FromJson<Sample>(hostile), Json::JsonError);
    EXPECT_THROW((void)Json::ReadDictionary(hostile), Json::JsonError);
    // Brackets inside strings do not count.
    const std::string inString = R"({"zeta":")" + Nested(1000, '[', ']') + R"(\"{{"})";
    const auto s = Json::FromJson<Sample>(inString);
    ASSERT_TRUE(s);
    // 1000 opening and 1000 closing brackets, one unescaped quote and two braces make 2003
    // characters.
    EXPECT_EQ(s->zeta.size(), 2003u);
}

TEST(JsonLimits, SizeIsCapped) {
    // The string value alone fills the limit, so the key and punctuation around it push the text
    // over.
    std::string big = R"({"zeta":")" + std::string(Json::kMaxTextBytes, 'a') + R"("})";
    EXPECT_THROW((void)Json::FromJson<Sample>(big), Json::JsonError);
}

TEST(JsonDictionary, ValuesAsText) {
    const auto d = Json::ReadDictionary(
        R"({"PlayerName":"Ann","WalletID":"5Grw","Score":12,"Ratio":1.5,"On":true,)"
        R"("Obj":{"b":1, "a":[1, 2]},"Missing":null})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->at("PlayerName").ToText(), "Ann");
    EXPECT_TRUE(d->at("PlayerName").IsString());
    EXPECT_EQ(d->at("WalletID").ToText(), "5Grw");
    EXPECT_EQ(d->at("Score").ToText(), "12");
    EXPECT_EQ(d->at("Ratio").ToText(), "1.5");
    EXPECT_EQ(d->at("On").ToText(), "true");
    // An object is turned back into compact text with its keys sorted: b came before a in the
    // input, and the spaces are gone.
    EXPECT_EQ(d->at("Obj").ToText(), R"({"a":[1,2],"b":1})");
    // ToText gives the bare string, while ToJson keeps the quotes.
    EXPECT_EQ(d->at("PlayerName").ToJson(), R"("Ann")");
    // A key holding null is present, and reading it as text is a data error.
    ASSERT_TRUE(d->contains("Missing"));
    EXPECT_TRUE(d->at("Missing").IsNull());
    EXPECT_EQ(d->at("Missing").ToJson(), "null");
    EXPECT_THROW((void)d->at("Missing").ToText(), Json::JsonError);
}

TEST(JsonDictionary, NullAndEmptyGiveNothingOtherNonObjectsRaise) {
    // Here null means no dictionary, while FromJson raises on the same text.
    EXPECT_FALSE(Json::ReadDictionary("null"));
    EXPECT_FALSE(Json::ReadDictionary(""));
    // An empty object is still an object: the result is present and merely holds no keys.
    EXPECT_TRUE(Json::ReadDictionary("{}"));
    for (const char* text : {"[1,2]", "\"text\"", "3", "{", "{\"a\":}"}) {
        EXPECT_THROW((void)Json::ReadDictionary(text), Json::JsonError) << text;
    }
}

TEST(JsonDictionary, DuplicateKeyLastWins) {
    const auto d = Json::ReadDictionary(R"({"a":"1","a":"2"})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->at("a").ToText(), "2");
}

}  // namespace
