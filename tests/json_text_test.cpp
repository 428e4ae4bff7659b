// Checked JSON texts: which texts pass, that they pass unchanged, and how
// members are found without building a tree.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/json_depth.hpp"
#include "core/json_text.hpp"

namespace lumoth::test {
namespace {

// Depth 3 gives "[[[]]]": depth opening brackets, then as many closing ones, one array per level.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Depth 3 gives {"k":{"k":{}}}: depth - 1 wrapping objects around an empty one, so depth counts
// every object level. Depth must be at least 1, since depth - 1 is unsigned.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 1; i < depth; ++i)
    text += R"({"k":)";
  text += "{}";
  text += std::string(depth - 1, '}');
  return text;
}

// One input for the checker, with the exact text it should hand on, or nullopt where both it and
// the tree parser refuse the input.
struct CheckCase {
  const char *name;
  std::string input;
  std::optional<std::string> kept; // the text handed on; nothing: refused
};

// The manager page and the relay server send these; what the checker keeps
// must be what the tree parser the program used before kept, as the same
// value, and byte for byte the text that came in.
const CheckCase kCheckCases[] = {
    {"an object keeps its order, spacing and repeated keys", R"({"b": 1, "a" : [true,false,null], "b":2})",
     R"({"b": 1, "a" : [true,false,null], "b":2})"},
    {"whitespace around the value is left out", " \t\r\n{}\n ", "{}"},
    {"a leading byte order mark is left out", "\xEF\xBB\xBF[1]", "[1]"},
    {"zero", "0", "0"},
    {"negative zero", "-0", "-0"},
    {"numbers in every form", "[1.5e+10,-12.25E-3,7e2,10,0.0]", "[1.5e+10,-12.25E-3,7e2,10,0.0]"},
    {"a number too small for a double", "[1e-400,-2E-999]", "[1e-400,-2E-999]"},
    {"a long integer within double range", std::string(300, '9'), std::string(300, '9')},
    {"the largest double", "1.7976931348623157e308", "1.7976931348623157e308"},
    {"an empty string", R"("")", R"("")"},
    {"every escape", R"("\" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00 \u0000")",
     R"("\" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00 \u0000")"},
    {"UTF-8 of every length", "\"é中😀\"", "\"é中😀\""},
    {"UTF-8 at the edges of each range",
     "\"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 "
     "\xF4\x8F\xBF\xBF\"",
     "\"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 "
     "\xF4\x8F\xBF\xBF\""},
    {"a quote after a long run of plain text", R"("aaaaaaaaaaaaaaaaa\"bbbbbbbbé")",
     R"("aaaaaaaaaaaaaaaaa\"bbbbbbbbé")"},
    {"a NUL byte ends the text", std::string("[1] \0junk", 9), "[1]"},
    {"arrays nested to the limit", nested(kJsonDepthLimit), nested(kJsonDepthLimit)},
    {"objects nested to the limit", nested_objects(kJsonDepthLimit), nested_objects(kJsonDepthLimit)},

    {"arrays nested one past the limit", nested(kJsonDepthLimit + 1), std::nullopt},
    {"objects nested one past the limit", nested_objects(kJsonDepthLimit + 1), std::nullopt},
    {"nothing", "", std::nullopt},
    {"only whitespace", "  \n", std::nullopt},
    {"a byte order mark alone", "\xEF\xBB\xBF", std::nullopt},
    {"a broken byte order mark", "\xEF\xBB{}", std::nullopt},
    {"an unclosed object", "{", std::nullopt},
    {"a closing bracket alone", "}", std::nullopt},
    {"a trailing comma in an array", "[1,]", std::nullopt},
    {"a trailing comma in an object", R"({"a":1,})", std::nullopt},
    {"a member without a colon", R"({"a" 1})", std::nullopt},
    {"a key that is no string", "{1:2}", std::nullopt},
    {"elements without a comma", "[1 2]", std::nullopt},
    {"two values", "1 2", std::nullopt},
    {"two objects", "{}{}", std::nullopt},
    {"a leading zero", "01", std::nullopt},
    {"a point without digits", "1.", std::nullopt},
    {"a point first", ".5", std::nullopt},
    {"a minus alone", "-", std::nullopt},
    {"an exponent without digits", "1e", std::nullopt},
    {"a plus sign", "+1", std::nullopt},
    {"NaN", "NaN", std::nullopt},
    {"a number past double range", "1e400", std::nullopt},
    {"a negative number past double range", "[-1.8e308]", std::nullopt},
    {"a long integer past double range", std::string(310, '9'), std::nullopt},
    {"Infinity", "Infinity", std::nullopt},
    {"a cut literal", "tru", std::nullopt},
    {"a longer literal", "nulll", std::nullopt},
    {"single quotes", "'a'", std::nullopt},
    {"an unclosed string", R"("abc)", std::nullopt},
    {"an unknown escape", R"("\x")", std::nullopt},
    {"a short Unicode escape", R"("\u12")", std::nullopt},
    {"a Unicode escape that is no hex", R"("\u12G4")", std::nullopt},
    {"a tab inside a string", "\"a\tb\"", std::nullopt},
    {"a NUL byte inside a string", std::string("\"a\0b\"", 5), std::nullopt},
    {"a NUL byte where a value is due", std::string("[1,\0 2]", 7), std::nullopt},
    {"a NUL byte first", std::string("\0{}", 3), std::nullopt},
    {"a lone high surrogate", R"("\ud800")", std::nullopt},
    {"a high surrogate before another escape", R"("\ud800\u0041")", std::nullopt},
    {"a high surrogate before text", R"("\ud800x")", std::nullopt},
    {"a lone low surrogate", R"("\udc00")", std::nullopt},
    {"a continuation byte alone", "\"\x80\"", std::nullopt},
    {"an overlong two-byte form", "\"\xC0\xAF\"", std::nullopt},
    {"another overlong two-byte form", "\"\xC1\xBF\"", std::nullopt},
    {"an overlong three-byte form", "\"\xE0\x80\xAF\"", std::nullopt},
    {"a surrogate in UTF-8", "\"\xED\xA0\x80\"", std::nullopt},
    {"an overlong four-byte form", "\"\xF0\x80\x80\xAF\"", std::nullopt},
    {"past U+10FFFF", "\"\xF4\x90\x80\x80\"", std::nullopt},
    {"a lead byte that never starts UTF-8", "\"\xF5\x80\x80\x80\"", std::nullopt},
    {"a sequence cut by the closing quote", "\"\xE4\xB8\"", std::nullopt},
    {"a sequence cut by plain text", "\"\xC3(\"", std::nullopt},
    {"a sequence cut by the end", "\"\xC3", std::nullopt},
    {"a stray byte outside strings", "\xFF", std::nullopt},
    {"a vertical tab as whitespace", "\v1", std::nullopt},
    {"a no-break space as whitespace",
     "\xC2\xA0"
     "1",
     std::nullopt},
};

// Runs every case through JsonText::check and parse_bounded side by side. The verdicts must match
// the table, and a kept text must equal the expected bytes, with surrounding whitespace, any byte
// order mark and anything after a NUL dropped. Its tree must also equal the one parse_bounded
// built.
TEST(JsonTextCheck, KeepsExactlyWhatTheTreeParserKeptAndHandsItOnUnchanged) {
  for (const CheckCase &c : kCheckCases) {
    std::optional<JsonText> checked = JsonText::check(c.input);
    // ASSERT ends the whole test on a wrong verdict, so the dereference of c.kept below runs only
    // when both sides agree that a text is kept.
    ASSERT_EQ(checked.has_value(), c.kept.has_value()) << c.name;
    // The parser the program read these texts with before, to the same verdict.
    const Json before = parse_bounded(c.input);
    EXPECT_EQ(before.is_discarded(), !c.kept) << c.name;
    if (!checked) continue;
    EXPECT_EQ(checked->text(), *c.kept) << c.name;
    EXPECT_EQ(checked->tree(), before) << c.name;
  }
}

TEST(JsonTextCheck, TakesTheLongestTextsWhole) {
  // A string of 4 MiB - 2 'a' characters dumps, with its two quotes, to exactly 4 * 1024 * 1024 =
  // 4,194,304 bytes, which must pass whole.
  const std::string big = Json(std::string(4 * 1024 * 1024 - 2, 'a')).dump();
  std::optional<JsonText> checked = JsonText::check(big);
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->text(), big);
  EXPECT_TRUE(checked->is_string());
  std::string broken = big;
  // A raw control byte mid-string is refused, like the tab and NUL cases in the table, even in a
  // text this long.
  broken[broken.size() / 2] = '\x01';
  EXPECT_FALSE(JsonText::check(broken));
}

TEST(JsonTextOf, WritesTheProgramsOwnValues) {
  const Json value = {{"z", 1}, {"a", {"文", nullptr, 1.5}}};
  // of serialises a value of the program's own compactly, with object keys in sorted order, so "a"
  // comes before "z" though it was written after it.
  JsonText text = JsonText::of(value);
  EXPECT_EQ(text.text(), R"({"a":["文",null,1.5],"z":1})");
  EXPECT_EQ(text.tree(), value);
  EXPECT_TRUE(text.is_object());
}

// A source object, the key looked up at its top level, and the value text expected, or nullopt
// where the key is absent there.
struct MemberCase {
  const char *name;
  const char *object;
  const char *key;
  std::optional<std::string> value;
};

TEST(JsonTextMember, FindsTheValueTextOfAKey) {
  const MemberCase cases[] = {
      {"a plain member", R"({"snapshot":{"a":1}})", "snapshot", R"({"a":1})"},
      {"the last of a repeated key", R"({"a":1,"b":2,"a":[3]})", "a", "[3]"},
      {"spacing inside the value is kept", R"({ "k" : [ 1 , 2 ] , "x":0 })", "k", "[ 1 , 2 ]"},
      {"a string with quotes, brackets and backslashes", R"({"a":"x\"}]\\","b":true})", "a", R"("x\"}]\\")"},
      {"past a value holding brackets in strings", R"({"a":{"c":["}",{"]":"\\"}]},"b":-1.5e3})", "b",
       "-1.5e3"},
      {"a key written with an escape", R"({"\u0062":null})", "b", "null"},
      {"a scalar at the end", R"({"a":12})", "a", "12"},
      {"a missing key", R"({"a":1})", "b", std::nullopt},
      {"a key only nested deeper", R"({"a":{"b":1}})", "b", std::nullopt},
      {"a key only as a value", R"({"a":"b"})", "b", std::nullopt},
      {"an empty object", "{}", "a", std::nullopt},
      {"no object", R"(["a",1])", "a", std::nullopt},
  };
  // Each object must pass the checker first, since member lookups are made only on checked texts.
  for (const MemberCase &c : cases) {
    std::optional<JsonText> object = JsonText::check(c.object);
    ASSERT_TRUE(object) << c.name;
    std::optional<JsonText> found = object->member(c.key);
    ASSERT_EQ(found.has_value(), c.value.has_value()) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->text(), *c.value) << c.name;
    // The found text's tree must equal the whole tree's member. For a repeated key the tree also
    // holds the last value, so both sides agree on [3].
    EXPECT_EQ(found->tree(), object->tree()[c.key]) << c.name;
  }
}

TEST(JsonTextMember, FindsSeveralKeysInOnePass) {
  std::optional<JsonText> message =
      JsonText::check(R"({"kind":"invoke","args":{"cmd":"inner"},"cmd":"first","cmd":"publish"})");
  ASSERT_TRUE(message);
  // There is one result per requested key, in request order. cmd gives the last top-level
  // "publish", not "first" nor the "inner" nested in args, and missing gives nullopt.
  auto found = message->members({"cmd", "missing", "kind", "args"});
  ASSERT_EQ(found.size(), 4u);
  ASSERT_TRUE(found[0] && found[2] && found[3]);
  EXPECT_EQ(found[0]->text(), R"("publish")");
  EXPECT_FALSE(found[1]);
  EXPECT_EQ(found[2]->text(), R"("invoke")");
  EXPECT_EQ(found[3]->text(), R"({"cmd":"inner"})");
  // An array has no members, yet the result still has one empty slot for each key asked.
  EXPECT_EQ(JsonText::check("[1]")->members({"a", "b"}).size(), 2u);
}

TEST(JsonTextMember, SharesTheWholeTextsStorage) {
  std::optional<JsonText> message = JsonText::check(R"({"cmd":"publish","args":{"snapshot":[1,2]}})");
  ASSERT_TRUE(message);
  std::optional<JsonText> args = message->member("args");
  ASSERT_TRUE(args);
  std::optional<JsonText> snapshot = args->member("snapshot");
  ASSERT_TRUE(snapshot);
  // Inside the one text, not a copy of it.
  const std::string_view whole = message->text();
  // The member's bytes lie within the whole message's range, which shows it views the same buffer
  // rather than a copy.
  EXPECT_GE(snapshot->text().data(), whole.data());
  EXPECT_LE(snapshot->text().data() + snapshot->text().size(), whole.data() + whole.size());
  // And kept alive by the part alone.
  JsonText kept = *snapshot;
  message.reset();
  args.reset();
  snapshot.reset();
  EXPECT_EQ(kept.text(), "[1,2]");
}

} // namespace
} // namespace lumoth::test
