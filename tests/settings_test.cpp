#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/atomic_file.hpp"
#include "core/runtime.hpp"
#include "core/settings.hpp"
#include "support/scratch_folder.hpp"
#include "support/waited.hpp"

namespace lumoth {
namespace {

using testing_support::read_file;
using testing_support::saved;
using testing_support::TempDir;
using testing_support::write_file;

struct ReadCase {
  const char *name;
  std::string text;
  std::optional<Settings> expected; // nothing: invalid
};

Settings make(std::string server, bool hidden, double opacity, bool interactive) {
  return Settings{std::move(server), hidden, opacity, interactive};
}

class ReadSettings : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadSettings, AcceptsOnlyValidDocuments) {
  Expected<Settings> read = read_settings(GetParam().text);
  if (!GetParam().expected) {
    EXPECT_FALSE(read) << "accepted: " << GetParam().text;
  } else {
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, *GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadSettings,
    testing::Values(
        ReadCase{"full", R"({"server":"https://a.example","hidden":true,"opacity":0.5,"interactive":true})",
                 make("https://a.example", true, 0.5, true)},
        ReadCase{"only_required", R"({"server":"s","hidden":false})", make("s", false, 1.0, false)},
        ReadCase{"whole_number_opacity", R"({"server":"s","hidden":false,"opacity":1})",
                 make("s", false, 1.0, false)},
        ReadCase{"exponent_opacity", R"({"server":"s","hidden":false,"opacity":5e-1})",
                 make("s", false, 0.5, false)},
        ReadCase{"empty_server", R"({"server":"","hidden":false})", make("", false, 1.0, false)},
        ReadCase{"opacity_string", R"({"server":"s","hidden":false,"opacity":"0.5"})", std::nullopt},
        ReadCase{"hidden_null", R"({"server":"s","hidden":null})", std::nullopt},
        ReadCase{"interactive_twice_same",
                 R"({"server":"s","hidden":false,"interactive":true,"interactive":true})", std::nullopt},
        ReadCase{"server_twice", R"({"server":"a","hidden":false,"server":"a"})", std::nullopt},
        ReadCase{"unknown_nested_twice",
                 R"({"x":{"a":[1,{"b":2}]},"server":"s","hidden":true,"x":[1,2],"y":null})",
                 make("s", true, 1.0, false)},
        ReadCase{"capital_server", R"({"Server":"s","hidden":false})", std::nullopt},
        ReadCase{"missing_hidden", R"({"server":"s"})", std::nullopt},
        ReadCase{"array_two", R"(["s",true])", make("s", true, 1.0, false)},
        ReadCase{"array_four", R"(["s",false,0.4,true])", make("s", false, 0.4, true)},
        ReadCase{"array_one", R"(["s"])", std::nullopt},
        ReadCase{"array_five", R"(["s",false,0.4,true,1])", std::nullopt},
        ReadCase{"array_wrong_type", R"(["s","false"])", std::nullopt},
        ReadCase{"second_object", R"({"server":"s","hidden":false}{"a":1})", std::nullopt},
        ReadCase{"stray_character", R"({"server":"s","hidden":false} x)", std::nullopt},
        // The JSON library's tokenizer alone takes a NUL byte for the end of the text.
        ReadCase{"nul_then_garbage", std::string("{\"server\":\"s\",\"hidden\":true}\0{garbage", 37),
                 std::nullopt},
        ReadCase{"nul_at_the_end", std::string("{\"server\":\"s\",\"hidden\":true}\0", 29), std::nullopt},
        ReadCase{"nul_in_a_string", std::string("{\"server\":\"s\0\",\"hidden\":true}", 29), std::nullopt},
        ReadCase{"trailing_whitespace", "{\"server\":\"s\",\"hidden\":false} \t\r\n",
                 make("s", false, 1.0, false)},
        ReadCase{"leading_whitespace", " \n{\"server\":\"s\",\"hidden\":false}",
                 make("s", false, 1.0, false)},
        ReadCase{"byte_order_mark", "\xEF\xBB\xBF{\"server\":\"s\",\"hidden\":false}", std::nullopt},
        ReadCase{"empty", "", std::nullopt}, ReadCase{"string_value", R"("s")", std::nullopt},
        ReadCase{"number_too_large", R"({"server":"s","hidden":false,"opacity":1e400})", std::nullopt},
        ReadCase{"escaped_key", R"({"ser\u0076er":"s","hidden":false})", make("s", false, 1.0, false)},
        // Unknown members are skipped whatever their value, but must still be JSON.
        ReadCase{"unknown_number_too_large", R"({"x":1e400,"server":"s","hidden":false,"y":-1e400})",
                 make("s", false, 1.0, false)},
        ReadCase{"unknown_nested_number_too_large", R"({"server":"s","x":[{"a":1e400}],"hidden":true})",
                 make("s", true, 1.0, false)},
        ReadCase{"unknown_deeply_nested",
                 R"({"server":"s","hidden":false,"x":)" + std::string(100'000, '[') +
                     std::string(100'000, ']') + "}",
                 make("s", false, 1.0, false)},
        ReadCase{"unknown_malformed", R"({"server":"s","hidden":false,"x":[1,]})", std::nullopt},
        ReadCase{"unknown_bad_escape", R"({"server":"s","hidden":false,"x":"\q"})", std::nullopt},
        ReadCase{"unknown_unclosed", R"({"server":"s","hidden":false,"x":[[1])", std::nullopt},
        ReadCase{"unknown_bad_nested_key", R"({"server":"s","hidden":false,"x":{1:2}})", std::nullopt},
        ReadCase{"unknown_mismatched_brackets", R"({"server":"s","hidden":false,"x":[1}})", std::nullopt},
        ReadCase{"trailing_comma", R"({"server":"s","hidden":false,})", std::nullopt},
        ReadCase{"missing_colon", R"({"server" "s","hidden":false})", std::nullopt},
        ReadCase{"empty_object", "{}", std::nullopt}, ReadCase{"empty_array", "[]", std::nullopt},
        ReadCase{"server_object", R"({"server":{},"hidden":false})", std::nullopt},
        ReadCase{"array_opacity_too_large", R"(["s",false,1e400])", std::nullopt},
        ReadCase{"array_opacity_negative_too_large", R"(["s",false,-1e400])", std::nullopt},
        ReadCase{"big_integer_opacity", R"({"server":"s","hidden":false,"opacity":18446744073709551616})",
                 make("s", false, 18446744073709551616.0, false)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FormatSettings, WritesFourMembersInOrder) {
  EXPECT_EQ(format_settings(Settings{}),
            R"({"server":"https://relay.lumoth.app","hidden":false,"opacity":1.0,"interactive":true})");
  EXPECT_EQ(format_settings(make("a\"b\\c\n", true, 0.6, false)),
            R"({"server":"a\"b\\c\n","hidden":true,"opacity":0.6,"interactive":false})");
  EXPECT_EQ(format_settings(make("s", false, 0.8, true)),
            R"({"server":"s","hidden":false,"opacity":0.8,"interactive":true})");
  EXPECT_EQ(format_settings(make("s", false, 0.1 + 0.2, true)),
            R"({"server":"s","hidden":false,"opacity":0.30000000000000004,"interactive":true})");
}

TEST(ClampOpacity, KeepsTheRange) {
  EXPECT_EQ(clamp_opacity(0.1), 0.3);
  EXPECT_EQ(clamp_opacity(5), 1.0);
  EXPECT_EQ(clamp_opacity(0.7), 0.7);
  EXPECT_EQ(clamp_opacity(std::numeric_limits<double>::quiet_NaN()), 1.0);
  EXPECT_EQ(clamp_opacity(-std::numeric_limits<double>::infinity()), 1.0);
}

TEST(Save, WritesTheWholeFileAndKeepsItsPermission) {
  TempDir dir;
  Runtime runtime(dir / "settings.json", "default", Settings{});
  ASSERT_TRUE(saved(runtime));
  EXPECT_EQ(read_file(dir / "settings.json"),
            R"({"server":"https://relay.lumoth.app","hidden":false,"opacity":1.0,"interactive":true})");
  ::chmod((dir / "settings.json").c_str(), 0640);
  runtime.settings.with([](Settings &s) { s.opacity = 0.6; });
  ASSERT_TRUE(saved(runtime));
  EXPECT_NE(read_file(dir / "settings.json").find("\"opacity\":0.6,"), std::string::npos);
  struct stat info {};
  ::stat((dir / "settings.json").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A settings.json that is a symbolic link stays one: the file it leads to
// takes the new settings, replaced whole, and the link is kept as it was.
TEST(Save, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>>
        links;          // link -> what it points at, first is settings.json
    std::string target; // the file that takes the text
    bool existed;       // whether the target holds an old value
  };
  const Case cases[] = {
      {"relative", {{"profile/settings.json", "../kept/real.json"}}, "kept/real.json", true},
      {"absolute", {{"profile/settings.json", "@/kept/real.json"}}, "kept/real.json", true},
      {"chain",
       {{"profile/settings.json", "middle.json"}, {"profile/middle.json", "../kept/real.json"}},
       "kept/real.json",
       true},
      {"dangling", {{"profile/settings.json", "../kept/new.json"}}, "kept/new.json", false},
  };
  for (const Case &c : cases) {
    TempDir dir;
    std::filesystem::create_directories(dir / "profile");
    std::filesystem::create_directories(dir / "kept");
    if (c.existed) write_file(dir / c.target, R"({"server":"old","hidden":false})");
    for (const auto &[link, to] : c.links) {
      const std::string pointed = to.starts_with("@") ? (dir.path() / to.substr(2)).string() : to;
      std::filesystem::create_symlink(pointed, dir / link);
    }
    Runtime runtime(dir / "profile" / "settings.json", "default", Settings{});
    runtime.settings.with([](Settings &s) { s.hidden = true; });
    ASSERT_TRUE(saved(runtime)) << c.name;
    EXPECT_EQ(read_file(dir / c.target),
              R"({"server":"https://relay.lumoth.app","hidden":true,"opacity":1.0,"interactive":true})")
        << c.name;
    for (const auto &[link, to] : c.links) {
      const std::string pointed = to.starts_with("@") ? (dir.path() / to.substr(2)).string() : to;
      ASSERT_TRUE(std::filesystem::is_symlink(dir / link)) << c.name << " " << link;
      EXPECT_EQ(std::filesystem::read_symlink(dir / link), pointed) << c.name;
    }
    // Nothing but the links and the target is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "kept"), {}), 1) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "profile"), {}),
              static_cast<std::ptrdiff_t>(c.links.size()))
        << c.name;
  }
}

TEST(Save, ALinkLoopFailsWithTheSystemErrorAndStaysAsItIs) {
  TempDir dir;
  std::filesystem::create_symlink("other.json", dir / "settings.json");
  std::filesystem::create_symlink("settings.json", dir / "other.json");
  Runtime runtime(dir / "settings.json", "default", Settings{});
  Status failed = saved(runtime);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Too many levels of symbolic links");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "settings.json"), "other.json");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(Save, AFailedWriteReportsTheSystemErrorAndLeavesTheOldFile) {
  TempDir dir;
  Runtime vanished(dir / "gone" / "settings.json", "default", Settings{});
  Status failed = saved(vanished);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "No such file or directory");

  // A target that cannot be replaced (a folder) keeps its content.
  std::filesystem::create_directories(dir / "settings.json");
  write_file(dir / "settings.json" / "inside", "kept");
  Runtime blocked(dir / "settings.json", "default", Settings{});
  EXPECT_FALSE(saved(blocked));
  EXPECT_EQ(read_file(dir / "settings.json" / "inside"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

} // namespace
} // namespace lumoth
