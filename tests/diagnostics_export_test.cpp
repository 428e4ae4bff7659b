/*
 * Checks diagnostics::export_log, which reads the profile's diagnostics.json and writes it to a
 * target path, wrapped in an object with platform and version. The output is indented by two
 * spaces, with sorted keys and no trailing newline. The stored log is copied without pruning or
 * checking its entries, and a log that cannot be read as one JSON array exports as an empty list.
 * A new target is created owner-only, while an existing one is replaced but keeps its mode; a
 * failed export leaves no stray file.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/diagnostics.hpp"
#include "support/fixed_clock.hpp"
#include "support/scratch_folder.hpp"

namespace lumoth {
namespace {

using namespace std::chrono;
using testing_support::clock_at;
using testing_support::file_mode;
using testing_support::folder_names;
using testing_support::kNow;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::write_file;

// The target sits directly in the existing desktop folder; the profile starts with no log.
struct Export : testing::Test {
  ScratchFolder profile;
  ScratchFolder desktop;
  std::filesystem::path target = desktop / "export.json";
};

// A missing diagnostics.json counts as an empty log.
TEST_F(Export, EmptyLogIsFiveLines) {
  ASSERT_TRUE(diagnostics::export_log(profile.path(), target));
  EXPECT_EQ(read_file(target), "{\n"
                               "  \"logs\": [],\n"
                               "  \"platform\": \"x86_64\",\n"
                               "  \"version\": \"0.8.4\"\n"
                               "}");
}

TEST_F(Export, OneEntryIsAnIndentedObjectWithSortedKeys) {
  ASSERT_TRUE(diagnostics::record(profile.path(), "AUTH_ERROR", "123e4567-e89b-12d3-a456-426614174000",
                                  clock_at(kNow)));
  ASSERT_TRUE(diagnostics::export_log(profile.path(), target));
  EXPECT_EQ(read_file(target), "{\n"
                               "  \"logs\": [\n"
                               "    {\n"
                               "      \"at\": 1700000000000,\n"
                               "      \"code\": \"AUTH_ERROR\",\n"
                               "      \"platform\": \"x86_64\",\n"
                               "      \"traceId\": \"123e4567-e89b-12d3-a456-426614174000\",\n"
                               "      \"version\": \"0.8.4\"\n"
                               "    }\n"
                               "  ],\n"
                               "  \"platform\": \"x86_64\",\n"
                               "  \"version\": \"0.8.4\"\n"
                               "}");
}

// Empty objects and arrays print as {} and [] even when nested, and keys inside entries are sorted
// too (a before b).
TEST_F(Export, NestedEmptyValuesStayOnOneLine) {
  write_file(profile / "diagnostics.json", R"([{"b":{},"a":[]},[]])");
  ASSERT_TRUE(diagnostics::export_log(profile.path(), target));
  EXPECT_EQ(read_file(target), "{\n"
                               "  \"logs\": [\n"
                               "    {\n"
                               "      \"a\": [],\n"
                               "      \"b\": {}\n"
                               "    },\n"
                               "    []\n"
                               "  ],\n"
                               "  \"platform\": \"x86_64\",\n"
                               "  \"version\": \"0.8.4\"\n"
                               "}");
}

// The stored log breaks every rule record enforces: an entry at time 0, non-object entries, a
// negative time, and 210 entries in all (5 + 205), over the 200 record keeps. Export copies it as
// it stands, and the source keeps its bytes and its 0644 mode.
TEST_F(Export, WritesTheLogAsItStandsAndLeavesItAlone) {
  Json log = Json::array();
  log.push_back(Json{{"at", 0}, {"code", "APP_START"}}); // far older than 14 days
  log.push_back(5);
  log.push_back("text");
  log.push_back(nullptr);
  log.push_back(Json{{"at", -3}, {"extra", Json{{"z", 1}, {"a", 2}}}});
  for (int i = 0; i < 205; ++i)
    log.push_back(Json{{"at", kNow + i}, {"code", "TIMEOUT"}});
  std::string stored = log.dump();
  write_file(profile / "diagnostics.json", stored);
  ASSERT_EQ(::chmod((profile / "diagnostics.json").c_str(), 0644), 0);

  ASSERT_TRUE(diagnostics::export_log(profile.path(), target));

  Json exported = Json::parse(read_file(target));
  EXPECT_EQ(exported["logs"], log);
  EXPECT_EQ(exported["logs"].size(), 210u);
  EXPECT_EQ(read_file(profile / "diagnostics.json"), stored);
  EXPECT_EQ(file_mode(profile / "diagnostics.json"), 0644);
}

class ExportOfUnreadableLog : public testing::TestWithParam<std::string> {};

// Each parameter is a log that cannot be read as one JSON array: empty, not an array, cut short,
// two values, a string, a folder, a FIFO, or nesting 100000 levels deep. Export still succeeds,
// with an empty logs list.
TEST_P(ExportOfUnreadableLog, HasNoLogs) {
  ScratchFolder profile, desktop;
  if (GetParam() == "<folder>")
    std::filesystem::create_directory(profile / "diagnostics.json");
  else if (GetParam() == "<fifo>")
    ASSERT_EQ(::mkfifo((profile / "diagnostics.json").c_str(), 0600), 0);
  else
    write_file(profile / "diagnostics.json", GetParam());
  ASSERT_TRUE(diagnostics::export_log(profile.path(), desktop / "out.json"));
  EXPECT_EQ(Json::parse(read_file(desktop / "out.json"))["logs"], Json::array());
}

INSTANTIATE_TEST_SUITE_P(Table, ExportOfUnreadableLog,
                         testing::Values("", "{}", "null", "[1", "[] []", "\"[]\"", "<folder>", "<fifo>",
                                         "[{\"at\":1,\"x\":" + std::string(100'000, '[') +
                                             std::string(100'000, ']') + "}]"));

// With umask 0 nothing is masked, so the 0600 result cannot come from the umask.
TEST_F(Export, NewFileIsOwnerOnly) {
  mode_t old = ::umask(0);
  Status result = diagnostics::export_log(profile.path(), target);
  ::umask(old);
  ASSERT_TRUE(result);
  EXPECT_EQ(file_mode(target), 0600);
}

// Existing content is replaced by the new export, and the file's 0644 mode survives the
// replacement.
TEST_F(Export, ExistingFileIsReplacedAndKeepsItsPermission) {
  write_file(target, "old content that is longer than nothing");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  ASSERT_TRUE(diagnostics::export_log(profile.path(), target));
  EXPECT_EQ(file_mode(target), 0644);
  EXPECT_EQ(Json::parse(read_file(target))["logs"], Json::array());
}

// The would-be parent folder is a regular file; the export fails and that file's content is left
// alone.
TEST_F(Export, DesktopThatIsAFileCannotBeWritten) {
  auto not_a_folder = desktop / "Desktop";
  write_file(not_a_folder, "x");
  Status result = diagnostics::export_log(profile.path(), not_a_folder / "out.json");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "诊断文件保存失败");
  EXPECT_EQ(read_file(not_a_folder), "x");
}

// A folder stands at the target path: the export fails, the folder stays, and no temporary or
// other file is left beside it.
TEST_F(Export, TargetThatIsAFolderCannotBeWritten) {
  std::filesystem::create_directory(target);
  Status result = diagnostics::export_log(profile.path(), target);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "诊断文件保存失败");
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(folder_names(desktop.path()), std::vector<std::string>{"export.json"});
}

} // namespace
} // namespace lumoth
