/*
 * Drives the two diagnostic commands the way the dispatcher would, against scratch profile and
 * desktop folders and an in-memory shell, and checks their replies and what lands on disk.
 * `record` first assembles a call's arguments against kDiagnosticRecordArgs and runs the record
 * command only if that succeeds. `export_log_to_desktop` runs the export command directly, with no
 * arguments. Both pass the command a Reply through `waited` and return what comes back as an
 * Expected. The tables cover which window labels may call, how arguments are checked, and how
 * export files are named from the clock's whole seconds and where they go; a last table checks
 * lossy_utf8's replacement of ill-formed UTF-8 on its own.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/diagnostic_commands.hpp"
#include "core/lossy_utf8.hpp"
#include "shell/memory/memory_shell.hpp"
#include "support/fixed_clock.hpp"
#include "support/scratch_folder.hpp"
#include "support/waited.hpp"

namespace lumoth {
namespace {

using testing_support::clock_at;
using testing_support::kNow;

using namespace std::chrono;
using testing_support::folder_names;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::waited;
using testing_support::write_file;

// A well-formed trace, so cases that send it expect it copied into traceId unchanged.
constexpr const char *kUuid = "123e4567-e89b-12d3-a456-426614174000";

// As the dispatcher runs it: the arguments are assembled from the command's list first.
// A page's call as the dispatcher sees it, its arguments already read.
struct Call {
  // Window label the call came from; the window table lets only "manager" through, for both
  // commands.
  std::string label;
  // Command name handed to assemble_arguments together with the raw arguments.
  std::string name;
  // Raw arguments as the page sent them; they need not be an object, as the array case below
  // shows.
  Json args;
};

// Returns the assembly error without running the command, so argument errors come before the
// window check: a refused window that sends bad arguments gets the arguments rejection. The
// command sees only the assembled object and the label.
Expected<Json> record(const Call &call, const std::filesystem::path &profile_dir,
                      const diagnostics::Clock &clock) {
  Expected<Json> args = assemble_arguments(call.name, call.args, kDiagnosticRecordArgs);
  if (!args) return fail(args.error());
  FileWriter files;
  // waited hands the command a Reply and returns what arrives through it, so each test reads the
  // outcome like a plain return value.
  return waited<Expected<Json>>(
      [&](Reply reply) { diagnostic_record_command(call.label, *args, profile_dir, files, reply, clock); });
}

// Export takes no arguments, so nothing is assembled; the command needs only the label, the
// profile folder holding diagnostics.json, the shell's desktop folder and the clock.
Expected<Json> export_log_to_desktop(const std::string &label, const std::filesystem::path &profile_dir,
                                     const Shell &shell, const diagnostics::Clock &clock) {
  FileWriter files;
  return waited<Expected<Json>>(
      [&](Reply reply) { diagnostic_export_command(label, profile_dir, shell, files, reply, clock); });
}

// Each test gets empty profile and desktop folders; the shell reports the desktop scratch folder
// until a test changes or clears desktop_folder.
struct DiagnosticCommands : testing::Test {
  ScratchFolder profile;
  ScratchFolder desktop;
  MemoryShell shell;
  DiagnosticCommands() { shell.desktop_folder = desktop.path(); }

  // Reads back the log the record command writes, so replies and exports can be compared with it.
  Json log() const { return Json::parse(read_file(profile / "diagnostics.json")); }
};

struct WindowCase {
  std::string command;
  std::string label;
  // Whether the call should succeed; a refused call must also leave both folders empty.
  bool allowed;
  // Gives gtest a readable name for a failing case instead of raw bytes.
  friend void PrintTo(const WindowCase &c, std::ostream *out) { *out << c.command << " from " << c.label; }
};

class DiagnosticWindowRule : public DiagnosticCommands, public testing::WithParamInterface<WindowCase> {};

// The code argument is valid, so only the label decides the outcome. Both folders must stay empty
// on refusal, which shows the window is checked before the log or any export file is written.
// Export uses only the label from the call.
TEST_P(DiagnosticWindowRule, OnlyTheManagerMayCall) {
  const WindowCase &c = GetParam();
  Call call{c.label, c.command, Json{{"code", "CLIENT_ERROR"}}};
  Expected<Json> reply = c.command == "diagnostic_record"
                             ? record(call, profile.path(), clock_at(kNow))
                             : export_log_to_desktop(call.label, profile.path(), shell, clock_at(kNow));
  if (c.allowed) {
    ASSERT_TRUE(reply) << reply.error();
    return;
  }
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "此窗口无权限");
  EXPECT_TRUE(folder_names(profile.path()).empty());
  EXPECT_TRUE(folder_names(desktop.path()).empty());
}

// Six cases, each command from each of three labels; the name generator yields e.g.
// diagnostic_export_panel.
INSTANTIATE_TEST_SUITE_P(Table, DiagnosticWindowRule,
                         testing::Values(WindowCase{"diagnostic_record", "manager", true},
                                         WindowCase{"diagnostic_record", "panel", false},
                                         WindowCase{"diagnostic_record", "pet", false},
                                         WindowCase{"diagnostic_export", "manager", true},
                                         WindowCase{"diagnostic_export", "panel", false},
                                         WindowCase{"diagnostic_export", "pet", false}),
                         [](const auto &info) { return info.param.command + "_" + info.param.label; });

struct ArgumentsCase {
  std::string name;
  Json args;
  Json trace_id;                    // of the recorded entry, when recorded
  std::optional<std::string> error; // text the reply must contain
  friend void PrintTo(const ArgumentsCase &c, std::ostream *out) { *out << c.name; }
};

class RecordArguments : public DiagnosticCommands, public testing::WithParamInterface<ArgumentsCase> {};

// On success the reply is JSON null and the log holds exactly one TIMEOUT entry. On failure the
// text need only contain the fragment, and the profile folder must stay empty, so nothing is
// written before the arguments and the code are accepted.
TEST_P(RecordArguments, AreAssembledBeforeTheRecord) {
  const ArgumentsCase &c = GetParam();
  Expected<Json> reply = record({"manager", "diagnostic_record", c.args}, profile.path(), clock_at(kNow));
  if (c.error) {
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().find(*c.error), std::string::npos) << reply.error();
    EXPECT_TRUE(folder_names(profile.path()).empty());
    return;
  }
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, Json(nullptr));
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0]["code"], "TIMEOUT");
  EXPECT_EQ(log()[0]["traceId"], c.trace_id);
}

// A trace that is a string but not well formed, like "abc", is recorded as null rather than
// refused, while a trace or code of the wrong JSON type is refused with the key named. Unknown
// keys are ignored. An array in place of an object is reported as a missing code. An unknown code
// passes assembly but is refused by the record itself, with the same text diagnostics::record
// gives.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordArguments,
    testing::Values(
        ArgumentsCase{"CodeOnly", Json{{"code", "TIMEOUT"}}, nullptr, std::nullopt},
        ArgumentsCase{"TraceNull", Json{{"code", "TIMEOUT"}, {"trace", nullptr}}, nullptr, std::nullopt},
        ArgumentsCase{"TraceUuid", Json{{"code", "TIMEOUT"}, {"trace", kUuid}}, kUuid, std::nullopt},
        ArgumentsCase{"TraceFailsTheRule", Json{{"code", "TIMEOUT"}, {"trace", "abc"}}, nullptr,
                      std::nullopt},
        ArgumentsCase{"ExtraKeysIgnored", Json{{"code", "TIMEOUT"}, {"other", 1}}, nullptr, std::nullopt},
        ArgumentsCase{"TraceNumber", Json{{"code", "TIMEOUT"}, {"trace", 5}}, nullptr, "`trace`"},
        ArgumentsCase{"CodeNumber", Json{{"code", 5}}, nullptr, "`code`"},
        ArgumentsCase{"CodeNull", Json{{"code", nullptr}}, nullptr, "`code`"},
        ArgumentsCase{"CodeMissing", Json::object(), nullptr, "missing required key code"},
        ArgumentsCase{"ArgumentsNotAnObject", Json::array({"TIMEOUT"}), nullptr, "missing required key code"},
        ArgumentsCase{"UnknownCode", Json{{"code", "BOGUS"}}, nullptr, "无效诊断类型"}),
    [](const auto &info) { return info.param.name; });

// The pet label alone would be refused, but the arguments also lack code; the reply must be the
// arguments rejection mentioning code, not the window refusal, because assembly runs first.
TEST_F(DiagnosticCommands, RefusedWindowWithBadArgumentsGetsTheArgumentsRejection) {
  Expected<Json> reply = record({"pet", "diagnostic_record", Json::object()}, profile.path(), clock_at(kNow));
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error(), "此窗口无权限");
  EXPECT_NE(reply.error().find("code"), std::string::npos);
}

// A plain file stands where the profile folder should be, so writing the log fails and the command
// passes on diagnostics::record's save-failure text.
TEST_F(DiagnosticCommands, RecordFailureIsPassedOn) {
  auto not_a_folder = profile / "profile";
  write_file(not_a_folder, "x");
  Expected<Json> reply =
      record({"manager", "diagnostic_record", Json{{"code", "TIMEOUT"}}}, not_a_folder, clock_at(kNow));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "诊断文件保存失败");
}

// The clock stands 999 ms past kNow (1700000000000 ms), still inside second 1700000000, so the
// file name counts whole seconds. The reply is the full path as a JSON string, and the exported
// logs equal the profile log.
TEST_F(DiagnosticCommands, ExportRepliesWithThePathNamedBySeconds) {
  ASSERT_TRUE(diagnostics::record(profile.path(), "APP_START", std::nullopt, clock_at(kNow)));
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(kNow + 999));
  ASSERT_TRUE(reply) << reply.error();
  auto expected = desktop / "桌宠诊断-1700000000.json";
  EXPECT_EQ(*reply, Json(expected.string()));
  EXPECT_EQ(Json::parse(read_file(expected))["logs"], log());
}

// The first export at +100 ms sees an empty log, a record at +200 ms adds one entry, and the
// second export at +900 ms falls in the same second. It therefore takes the same name and
// overwrites the first file: one file, holding one entry.
TEST_F(DiagnosticCommands, TwoExportsInOneSecondShareTheName) {
  Call call{"manager", "diagnostic_export", Json::object()};
  Expected<Json> first = export_log_to_desktop(call.label, profile.path(), shell, clock_at(kNow + 100));
  ASSERT_TRUE(diagnostics::record(profile.path(), "TIMEOUT", std::nullopt, clock_at(kNow + 200)));
  Expected<Json> second = export_log_to_desktop(call.label, profile.path(), shell, clock_at(kNow + 900));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(folder_names(desktop.path()), std::vector<std::string>{"桌宠诊断-1700000000.json"});
  EXPECT_EQ(Json::parse(read_file(second->get<std::string>()))["logs"].size(), 1u); // the second replaced it
}

// -90000 ms lies before the epoch; the seconds count is clamped to 0 rather than going negative,
// so the name ends in -0.
TEST_F(DiagnosticCommands, ClockBeforeTheEpochNamesSecondsZero) {
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(-90'000));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, Json((desktop / "桌宠诊断-0.json").string()));
}

// With no desktop folder known, the command fails with the desktop error and no file is written.
TEST_F(DiagnosticCommands, NoDesktopFolderWritesNothing) {
  shell.desktop_folder.reset();
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(kNow));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "无法打开桌面");
  EXPECT_TRUE(folder_names(desktop.path()).empty());
}

// A regular file stands at the desktop path, so the export cannot be written inside it and reports
// a save failure.
TEST_F(DiagnosticCommands, DesktopThatCannotBeWrittenFails) {
  auto not_a_folder = desktop / "Desktop";
  write_file(not_a_folder, "x");
  shell.desktop_folder = not_a_folder;
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(kNow));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "诊断文件保存失败");
}

// The folder name holds byte 0xFF, which is not UTF-8. The file is written under the real bytes,
// but the reply shows a replacement character (EF BF BD) in place of that byte, so the reply stays
// valid UTF-8 and can be dumped.
TEST_F(DiagnosticCommands, PathThatIsNotUtf8IsRepliedWithReplacementCharacters) {
  auto odd = desktop / "desk\xFFtop";
  std::filesystem::create_directory(odd);
  shell.desktop_folder = odd;
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(kNow));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, Json((desktop / "desk\xEF\xBF\xBDtop" / "桌宠诊断-1700000000.json").string()));
  EXPECT_TRUE(std::filesystem::exists(odd / "桌宠诊断-1700000000.json"));
  EXPECT_NO_THROW(reply->dump());
}

// Both the missing parent and the desktop folder are created, each with exactly owner read, write
// and search (0700), and the export is written inside.
TEST_F(DiagnosticCommands, MissingDesktopFolderIsMadeForItsOwnerOnly) {
  auto fresh = desktop / "home" / "Desktop"; // neither exists yet
  shell.desktop_folder = fresh;
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(kNow));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, Json((fresh / "桌宠诊断-1700000000.json").string()));
  EXPECT_EQ(folder_names(fresh), std::vector<std::string>{"桌宠诊断-1700000000.json"});
  for (const auto &folder : {desktop / "home", fresh}) {
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << folder;
  }
}

// The existing desktop folder is set to 0755, and exporting into it must leave that mode
// unchanged, so only folders the export creates get 0700.
TEST_F(DiagnosticCommands, ExistingDesktopFolderKeepsItsMode) {
  const auto shared = std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec;
  std::filesystem::permissions(desktop.path(), shared);
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(kNow));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(std::filesystem::status(desktop.path()).permissions() & std::filesystem::perms::all, shared);
}

// A regular file stands where the desktop folder's parent should be, so the folder cannot be made
// and the export reports a save failure.
TEST_F(DiagnosticCommands, DesktopUnderAFileFails) {
  write_file(desktop / "home", "x");
  shell.desktop_folder = desktop / "home" / "Desktop";
  Expected<Json> reply = export_log_to_desktop("manager", profile.path(), shell, clock_at(kNow));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "诊断文件保存失败");
}

// Input bytes and the text lossy_utf8 must return for them.
struct Utf8Case {
  std::string bytes;
  std::string text;
};

class LossyUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(LossyUtf8, ReplacesEachIllFormedPart) { EXPECT_EQ(lossy_utf8(GetParam().bytes), GetParam().text); }

// UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

// Well-formed input, including the empty string and a four-byte sequence, passes unchanged. A
// sequence cut short counts as one ill-formed part: "\xE6\xA1" yields one replacement, and a
// following valid byte is kept. When a byte cannot continue the sequence at that point, each
// remaining byte is replaced separately, so the overlong, surrogate and out-of-range cases give
// one replacement per byte.
INSTANTIATE_TEST_SUITE_P(Table, LossyUtf8,
                         testing::Values(Utf8Case{"/home/user/桌面", "/home/user/桌面"}, Utf8Case{"", ""},
                                         Utf8Case{"a\xFF"
                                                  "b",
                                                  "a" + kFffd + "b"},
                                         Utf8Case{"\xC3", kFffd},             // cut short at the end
                                         Utf8Case{"\xE6\xA1", kFffd},         // one part, one replacement
                                         Utf8Case{"\xE6\xA1x", kFffd + "x"},  // the next byte is kept
                                         Utf8Case{"\xC0\xAF", kFffd + kFffd}, // overlong
                                         Utf8Case{"\xED\xA0\x80", kFffd + kFffd + kFffd}, // surrogate
                                         Utf8Case{"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
                                         Utf8Case{"\xF0\x9F\x90\xB1", "\xF0\x9F\x90\xB1"}));

} // namespace
} // namespace lumoth
