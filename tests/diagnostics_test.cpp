/*
 * Checks diagnostics::record, which reads diagnostics.json in a profile folder, drops entries it
 * cannot use or that are too old, appends one new entry and rewrites the whole log compactly with
 * sorted keys. A file that is not a usable log is set aside as diagnostics.json.invalid-<ms>, with
 * the newest three kept, and a fresh log replaces it. Calls are serialised by diagnostics::LOCK,
 * and codes are checked before the lock is taken. A failed write leaves the previous log and its
 * mode intact, with no temporary file. A last table checks how clock times become whole
 * milliseconds and seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// 14 × 24 × 3600 × 1000 ms; an entry exactly this old is dropped, while one a millisecond younger
// is kept.
constexpr std::int64_t kFourteenDays = 1'209'600'000;
constexpr const char *kUuid = "123e4567-e89b-12d3-a456-426614174000";

// The full shape record writes: time in ms, code, platform, trace (null when absent) and version.
Json entry(std::uint64_t at, const std::string &code = "APP_START", Json trace = nullptr) {
  return Json{{"at", at}, {"code", code}, {"platform", "x86_64"}, {"traceId", trace}, {"version", "0.8.4"}};
}

Json log_of(std::initializer_list<Json> entries) { return Json(Json::array_t(entries)); }

// Compact array of count entries at first, first + 1, …; e.g. entries_at(kNow - 1000, 200) spans
// kNow - 1000 to kNow - 801.
std::string entries_at(std::int64_t first, int count) {
  Json log = Json::array();
  for (int i = 0; i < count; ++i)
    log.push_back(entry(first + i));
  return log.dump();
}

struct RecordCase {
  std::string name;
  std::optional<std::string> file; // none: no diagnostics.json
  // Clock reading in ms; it may be negative.
  std::int64_t now;
  std::string code;
  std::optional<std::string> trace;
  // Expected refusal text; when set, the log file must be left exactly as it was.
  std::optional<std::string> error;
  Json log;          // the whole log afterwards, when the record succeeds
  bool kept = false; // the file was no log: it is kept beside, unchanged
  friend void PrintTo(const RecordCase &c, std::ostream *out) { *out << c.name; }
};

// A trace is kept only when it is exactly 36 bytes, each a hex digit of either case or a dash,
// wherever the dashes fall: 36 dashes pass, 32 hex digits without dashes do not. Any other trace,
// empty included, is stored as null rather than refused. A code must match an allowed one exactly,
// with no case folding or trimming, and a refused code leaves even a broken file untouched.
std::vector<RecordCase> record_cases() {
  // The entry every successful APP_START case appends at kNow.
  const Json fresh = entry(kNow);
  // An entry is kept only if it is an object whose at is a plain non-negative integer that fits in
  // 64 bits and is newer than now minus 14 days. Fractions, exponents, -0, text and 2^64 are
  // dropped, while UINT64_MAX, lying in the future, stays. Extra keys survive and are sorted.
  // Whitespace after the array is allowed, but any other trailing text makes the file no log.
  std::vector<RecordCase> cases = {
      {"NoFile", std::nullopt, kNow, "APP_START", std::nullopt, std::nullopt, log_of({fresh})},
      {"ObjectFile", R"({"at":1699999999999})", kNow, "APP_START", std::nullopt, std::nullopt,
       log_of({fresh})},
      {"NullFile", "null", kNow, "APP_START", std::nullopt, std::nullopt, log_of({fresh})},
      {"EmptyFile", "", kNow, "APP_START", std::nullopt, std::nullopt, log_of({fresh})},
      {"MalformedFile", R"([{"at":1699999999999)", kNow, "APP_START", std::nullopt, std::nullopt,
       log_of({fresh})},
      {"TextAfterArray", "[] x", kNow, "APP_START", std::nullopt, std::nullopt, log_of({fresh})},
      {"WhiteSpaceAfterArray", "[" + entry(kNow - 1).dump() + "]\n \t", kNow, "APP_START", std::nullopt,
       std::nullopt, log_of({entry(kNow - 1), fresh})},
      {"ExactlyFourteenDaysOldIsDropped", "[" + entry(kNow - kFourteenDays).dump() + "]", kNow, "APP_START",
       std::nullopt, std::nullopt, log_of({fresh})},
      {"OneMillisecondInsideIsKept", "[" + entry(kNow - kFourteenDays + 1).dump() + "]", kNow, "APP_START",
       std::nullopt, std::nullopt, log_of({entry(kNow - kFourteenDays + 1), fresh})},
      {"FractionalAtIsDropped", R"([{"at":1699999999999.5},{"at":1699999999999.0}])", kNow, "APP_START",
       std::nullopt, std::nullopt, log_of({fresh})},
      {"ExponentAtIsDropped", R"([{"at":17e11},{"at":1.7E12}])", kNow, "APP_START", std::nullopt,
       std::nullopt, log_of({fresh})},
      {"NegativeAtIsDropped", R"([{"at":-1},{"at":-0}])", kNow, "APP_START", std::nullopt, std::nullopt,
       log_of({fresh})},
      {"TextAtIsDropped", R"([{"at":"1699999999999"}])", kNow, "APP_START", std::nullopt, std::nullopt,
       log_of({fresh})},
      {"MissingAtIsDropped", R"([{"code":"APP_START"}])", kNow, "APP_START", std::nullopt, std::nullopt,
       log_of({fresh})},
      {"NonObjectsAreDropped", R"([5,"x",null,[],true])", kNow, "APP_START", std::nullopt, std::nullopt,
       log_of({fresh})},
      {"LargestAtIsKept", R"([{"at":18446744073709551615}])", kNow, "APP_START", std::nullopt, std::nullopt,
       log_of({Json{{"at", UINT64_MAX}}, fresh})},
      {"AtBeyondSixtyFourBitsIsDropped", R"([{"at":18446744073709551616}])", kNow, "APP_START", std::nullopt,
       std::nullopt, log_of({fresh})},
      {"ExtraKeysAreKept", R"([{"zeta":[1,{"b":2,"a":1}],"at":1699999999000,"alpha":"x"}])", kNow,
       "APP_START", std::nullopt, std::nullopt,
       log_of({Json{{"alpha", "x"}, {"at", 1699999999000}, {"zeta", Json{1, Json{{"a", 1}, {"b", 2}}}}},
               fresh})},
      {"TwoHundredEntriesDropTheOldest", entries_at(kNow - 1000, 200), kNow, "APP_START", std::nullopt,
       std::nullopt, Json()},
      {"ClockBeforeEpoch", R"([{"at":0},{"at":5},{"at":-1}])", -5000, "APP_START", std::nullopt, std::nullopt,
       log_of({Json{{"at", 0}}, Json{{"at", 5}}, entry(0)})},
      {"TraceUuid", std::nullopt, kNow, "SERVER_ERROR", kUuid, std::nullopt,
       log_of({entry(kNow, "SERVER_ERROR", kUuid)})},
      {"TraceUpperCase", std::nullopt, kNow, "SERVER_ERROR", "123E4567-E89B-12D3-A456-426614174ABC",
       std::nullopt, log_of({entry(kNow, "SERVER_ERROR", "123E4567-E89B-12D3-A456-426614174ABC")})},
      {"TraceThirtySixDashes", std::nullopt, kNow, "AUTH_ERROR", std::string(36, '-'), std::nullopt,
       log_of({entry(kNow, "AUTH_ERROR", std::string(36, '-'))})},
      {"TraceThirtyTwoHexDigits", std::nullopt, kNow, "AUTH_ERROR", "123e4567e89b12d3a456426614174000",
       std::nullopt, log_of({entry(kNow, "AUTH_ERROR")})},
      {"TraceThirtySevenCharacters", std::nullopt, kNow, "AUTH_ERROR", std::string(kUuid) + "0", std::nullopt,
       log_of({entry(kNow, "AUTH_ERROR")})},
      {"TraceThirtyFiveCharacters", std::nullopt, kNow, "AUTH_ERROR", std::string(kUuid).substr(1),
       std::nullopt, log_of({entry(kNow, "AUTH_ERROR")})},
      {"TraceWithG", std::nullopt, kNow, "AUTH_ERROR", "g23e4567-e89b-12d3-a456-426614174000", std::nullopt,
       log_of({entry(kNow, "AUTH_ERROR")})},
      // 34 ASCII bytes and a two-byte character: 36 bytes.
      {"TraceNonAscii", std::nullopt, kNow, "AUTH_ERROR", "\xC3\xA9" + std::string(kUuid).substr(2),
       std::nullopt, log_of({entry(kNow, "AUTH_ERROR")})},
      {"TraceEmpty", std::nullopt, kNow, "AUTH_ERROR", "", std::nullopt, log_of({entry(kNow, "AUTH_ERROR")})},
      {"LowerCaseCodeRefused", R"([5])", kNow, "app_start", std::nullopt, "无效诊断类型", Json()},
      {"PaddedCodeRefused", R"([5])", kNow, "APP_START ", std::nullopt, "无效诊断类型", Json()},
      {"LeadingBlankCodeRefused", std::nullopt, kNow, " APP_START", std::nullopt, "无效诊断类型", Json()},
      {"EmptyCodeRefused", std::nullopt, kNow, "", std::nullopt, "无效诊断类型", Json()},
  };
  // The newest 200 stay: the first entry goes, the new one is last.
  Json capped = Json::parse(entries_at(kNow - 999, 199));
  // The file spans kNow - 1000 … kNow - 801; appending drops the oldest, leaving 199 old entries
  // from kNow - 999 plus the new one, 200 in all.
  capped.push_back(fresh);
  for (auto &c : cases)
    if (c.name == "TwoHundredEntriesDropTheOldest") c.log = capped;
  // These five files do not hold a lone JSON array, so their original bytes must also appear under
  // the invalid- name.
  for (auto &c : cases)
    for (const char *name : {"ObjectFile", "NullFile", "EmptyFile", "MalformedFile", "TextAfterArray"})
      if (c.name == name) c.kept = true;
  // The JSON library alone would stop reading at the NUL byte.
  cases.push_back({"NulAfterArray", std::string("[{\"at\":1}]\0xx", 13), kNow, "APP_START", std::nullopt,
                   std::nullopt, log_of({fresh}), true});
  // A log no larger than the limit is read; a larger file is not read at all.
  const auto padded = [](std::size_t size) { return "[" + std::string(size - 2, ' ') + "]"; };
  // padded(n) is exactly n bytes (a bracket, n - 2 spaces, a bracket), so this case is an empty
  // array of kLogFileLimit bytes and the next is one byte over.
  cases.push_back({"LogAtTheSizeLimitIsRead", padded(diagnostics::kLogFileLimit), kNow, "APP_START",
                   std::nullopt, std::nullopt, log_of({fresh})});
  cases.push_back({"LogOverTheSizeLimitIsNoLog", padded(diagnostics::kLogFileLimit + 1), kNow, "APP_START",
                   std::nullopt, std::nullopt, log_of({fresh}), true});
  // A single entry nested 100000 levels deep makes the whole file no log, so even the valid first
  // entry is lost and the file is set aside.
  cases.push_back({"DeeplyNestedEntryIsNoLog",
                   "[" + entry(kNow - 1).dump() + ",{\"at\":" + std::to_string(kNow - 1) +
                       ",\"x\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}]",
                   kNow, "APP_START", std::nullopt, std::nullopt, log_of({fresh}), true});
  // The outer array, the entry object and 126 arrays make 128 levels; this is still read, and the
  // entry is kept with its nesting.
  cases.push_back({"NestedAsDeepAsAllowedIsKept",
                   "[{\"at\":" + std::to_string(kNow - 1) + ",\"x\":" + std::string(126, '[') +
                       std::string(126, ']') + "}]",
                   kNow, "APP_START", std::nullopt, std::nullopt,
                   log_of({Json::parse("{\"at\":" + std::to_string(kNow - 1) +
                                       ",\"x\":" + std::string(126, '[') + std::string(126, ']') + "}"),
                           fresh})});
  // Each of these seven codes, like APP_START above, is accepted and recorded with a null trace.
  for (std::string code : {"AUTH_ERROR", "CLIENT_ERROR", "SERVER_ERROR", "NETWORK_ERROR", "TRANSPORT_ERROR",
                           "TIMEOUT", "UNHANDLED_REJECTION"})
    cases.push_back({"Allowed_" + code, std::nullopt, kNow, code, std::nullopt, std::nullopt,
                     log_of({entry(kNow, code)})});
  return cases;
}

class Record : public testing::TestWithParam<RecordCase> {};

// On refusal the log must be as before, or still absent. On success the file must be exactly the
// compact dump of the expected log. The folder then holds only the log, plus, for cases marked
// kept, the set-aside copy named by the clock's ms.
TEST_P(Record, RewritesTheLog) {
  const RecordCase &c = GetParam();
  ScratchFolder folder;
  auto path = folder / "diagnostics.json";
  if (c.file) write_file(path, *c.file);

  Status result = diagnostics::record(folder.path(), c.code, c.trace, clock_at(c.now));

  if (c.error) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), *c.error);
    if (c.file)
      EXPECT_EQ(read_file(path), *c.file);
    else
      EXPECT_FALSE(std::filesystem::exists(path));
    return;
  }
  ASSERT_TRUE(result) << result.error();
  std::string written = read_file(path);
  EXPECT_EQ(Json::parse(written), c.log);
  EXPECT_EQ(written, c.log.dump()); // compact, keys sorted
  const std::string kept_name = "diagnostics.json.invalid-" + std::to_string(c.now);
  if (c.kept) {
    EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{"diagnostics.json", kept_name}));
    EXPECT_EQ(read_file(folder / kept_name), *c.file);
  } else {
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"diagnostics.json"});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Record, testing::ValuesIn(record_cases()),
                         [](const auto &info) { return info.param.name; });

// The existing entry keeps its extra keys, sorted at every level, and each record appends after it
// with its own time, kNow then kNow + 1.
TEST(RecordFile, WritesEntriesCompactlyWithKeysInOrder) {
  ScratchFolder folder;
  write_file(folder / "diagnostics.json", R"([{"zeta":1,"at":1699999999000,"alpha":{"y":2,"x":1}}])");
  ASSERT_TRUE(diagnostics::record(folder.path(), "TIMEOUT", kUuid, clock_at(kNow)));
  ASSERT_TRUE(diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow + 1)));
  EXPECT_EQ(
      read_file(folder / "diagnostics.json"),
      R"([{"alpha":{"x":1,"y":2},"at":1699999999000,"zeta":1},)"
      R"({"at":1700000000000,"code":"TIMEOUT","platform":"x86_64",)"
      R"("traceId":"123e4567-e89b-12d3-a456-426614174000","version":"0.8.4"},)"
      R"({"at":1700000000001,"code":"APP_START","platform":"x86_64","traceId":null,"version":"0.8.4"}])");
}

// Under masks 0, 022 and 077 the new log must be 0600 every time, so its mode does not depend on
// the umask.
TEST(RecordFile, NewFileIsOwnerOnlyWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    ScratchFolder folder;
    // The old mask is put back before any assertion can end the test early.
    mode_t old = ::umask(mask);
    Status result = diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow));
    ::umask(old);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(file_mode(folder / "diagnostics.json"), 0600) << "umask " << mask;
  }
}

// Each mode, including 0400, which bars the owner from writing, remains the log's mode after a
// successful record, and the file then holds the single new entry.
TEST(RecordFile, ExistingFileKeepsItsPermission) {
  for (mode_t mode : {mode_t{0644}, mode_t{0640}, mode_t{0666}, mode_t{0400}}) {
    ScratchFolder folder;
    auto path = folder / "diagnostics.json";
    write_file(path, "[]");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow)));
    EXPECT_EQ(file_mode(path), mode);
    EXPECT_EQ(Json::parse(read_file(path)).size(), 1u);
  }
}

// A regular file stands where the profile folder should be; the record fails and the file's
// content is untouched.
TEST(RecordFile, FolderThatIsAFileCannotBeWritten) {
  ScratchFolder scratch;
  auto not_a_folder = scratch / "profile";
  write_file(not_a_folder, "x");
  Status result = diagnostics::record(not_a_folder, "APP_START", std::nullopt, clock_at(kNow));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "诊断文件保存失败");
  EXPECT_EQ(read_file(not_a_folder), "x");
}

// A folder named like the log cannot be read, so it counts as empty, but it cannot be replaced
// either: the record fails, the folder stays, and nothing is set aside or left behind.
TEST(RecordFile, LogThatIsAFolderIsReadAsEmptyAndCannotBeReplaced) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "diagnostics.json");
  Status result = diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "诊断文件保存失败");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "diagnostics.json"));
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"diagnostics.json"});
}

// Runs `body` with the process's file-size limit lowered to `bytes`, so that
// writes beyond it fail with EFBIG instead of ending the process.
template <class Body> void with_file_size_limit(rlim_t bytes, Body body) {
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, so the old value can be put back afterwards.
  rlimit lowered = old;
  lowered.rlim_cur = bytes;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  body();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
}

// The limit is 20 bytes over the old log's size, too small for the old log plus a new entry, so
// the write fails. The old log must be intact with mode 0640, and no temporary file may remain.
TEST(RecordFile, FailedWriteLeavesTheOldLogWholeAndNoTemporaryFile) {
  ScratchFolder folder;
  auto path = folder / "diagnostics.json";
  std::string old_log = entries_at(kNow - 10, 2);
  write_file(path, old_log);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  Status result = done();
  with_file_size_limit(old_log.size() + 20, [&] {
    result = diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow));
  });

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "诊断文件保存失败");
  EXPECT_EQ(read_file(path), old_log);
  EXPECT_EQ(file_mode(path), 0640);
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"diagnostics.json"});
}

// Five broken logs, recorded at kNow + 0 … kNow + 4, are each set aside under their own ms. Only
// the newest three names (…002 to …004) remain, so older copies are removed as new ones arrive.
TEST(RecordFile, KeepsTheLastThreeLogsThatCouldNotBeRead) {
  ScratchFolder folder;
  for (int i = 0; i < 5; ++i) {
    write_file(folder / "diagnostics.json", "broken " + std::to_string(i));
    ASSERT_TRUE(diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow + i)));
  }
  EXPECT_EQ(folder_names(folder.path()),
            (std::vector<std::string>{"diagnostics.json", "diagnostics.json.invalid-1700000000002",
                                      "diagnostics.json.invalid-1700000000003",
                                      "diagnostics.json.invalid-1700000000004"}));
  EXPECT_EQ(read_file(folder / "diagnostics.json.invalid-1700000000004"), "broken 4");
}

// Mode 0200 makes the log unreadable to its owner, so it is set aside like a broken log and then
// replaced. Root could read it anyway, hence the skip. The copy is made readable before its
// content is compared.
TEST(RecordFile, UnreadableLogIsKeptBeforeItIsReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  ScratchFolder folder;
  auto path = folder / "diagnostics.json";
  write_file(path, entries_at(kNow - 10, 1));
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  ASSERT_TRUE(diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow)));
  const auto kept = folder / ("diagnostics.json.invalid-" + std::to_string(kNow));
  ASSERT_TRUE(std::filesystem::exists(kept));
  ::chmod(kept.c_str(), 0600);
  EXPECT_EQ(read_file(kept), entries_at(kNow - 10, 1));
}

// Opening a FIFO for reading blocks until a writer appears. Here the record runs on another thread
// and must finish within 5 s, after which the path holds a one-entry log.
TEST(RecordFile, AFifoNamedLikeTheLogNeverBlocks) {
  ScratchFolder folder;
  auto path = folder / "diagnostics.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto recording = std::async(std::launch::async, [&] {
    return diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow));
  });
  ASSERT_EQ(recording.wait_for(seconds(5)), std::future_status::ready) << "blocked opening the FIFO";
  ASSERT_TRUE(recording.get());
  EXPECT_EQ(Json::parse(read_file(path)), log_of({entry(kNow)}));
}

// While the test holds diagnostics::LOCK, record cannot finish within 200 ms and writes nothing,
// which shows it takes the lock before touching the file.
TEST(RecordLock, RecordWaitsWhileTheLockIsHeld) {
  ScratchFolder folder;
  std::unique_lock held(diagnostics::LOCK);
  auto recording = std::async(std::launch::async, [&] {
    return diagnostics::record(folder.path(), "APP_START", std::nullopt, clock_at(kNow));
  });
  EXPECT_EQ(recording.wait_for(milliseconds(200)), std::future_status::timeout);
  EXPECT_FALSE(std::filesystem::exists(folder / "diagnostics.json"));
  held.unlock();
  EXPECT_TRUE(recording.get());
  EXPECT_EQ(Json::parse(read_file(folder / "diagnostics.json")).size(), 1u);
}

// An unknown code is refused before the lock is taken, so the call returns even while the lock is
// held.
TEST(RecordLock, RefusedCodeDoesNotTakeTheLock) {
  ScratchFolder folder;
  std::unique_lock held(diagnostics::LOCK);
  auto recording = std::async(std::launch::async, [&] {
    return diagnostics::record(folder.path(), "NOPE", std::nullopt, clock_at(kNow));
  });
  ASSERT_EQ(recording.wait_for(seconds(10)), std::future_status::ready);
  EXPECT_EQ(recording.get().error(), "无效诊断类型");
}

// 8 threads × 20 records make 160 entries, all at kNow. That is under the 200 cap and none is old,
// so the final count shows that no concurrent read-modify-write lost an entry.
TEST(RecordLock, ConcurrentRecordsLoseNoEntry) {
  constexpr int kThreads = 8;
  constexpr int kEach = 20;
  ScratchFolder folder;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i)
        ASSERT_TRUE(diagnostics::record(folder.path(), "CLIENT_ERROR", std::nullopt, clock_at(kNow)));
    });
  for (auto &thread : threads)
    thread.join();
  EXPECT_EQ(Json::parse(read_file(folder / "diagnostics.json")).size(), std::size_t{kThreads * kEach});
}

// A time since the epoch and the whole milliseconds and seconds expected from it.
struct ClockCase {
  system_clock::duration since_epoch;
  std::uint64_t millis;
  std::uint64_t seconds;
};

class EpochTime : public testing::TestWithParam<ClockCase> {};

// Counts truncate: 1999.999 ms gives 1999 ms and 1 s. Any time before the epoch, even 1 µs, gives
// 0 for both.
TEST_P(EpochTime, CountsWholeUnitsAndZeroBeforeTheEpoch) {
  system_clock::time_point time(GetParam().since_epoch);
  EXPECT_EQ(diagnostics::millis_since_epoch(time), GetParam().millis);
  EXPECT_EQ(diagnostics::seconds_since_epoch(time), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, EpochTime,
                         testing::Values(ClockCase{milliseconds(kNow), kNow, kNow / 1000},
                                         ClockCase{milliseconds(1999) + microseconds(999), 1999, 1},
                                         ClockCase{system_clock::duration::zero(), 0, 0},
                                         ClockCase{-microseconds(1), 0, 0},
                                         ClockCase{-hours(24 * 365), 0, 0}));

} // namespace
} // namespace lumoth
