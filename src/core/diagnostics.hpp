#pragma once
// The profile's bounded diagnostics log, diagnostics.json: codes from a fixed
// list with time, platform, version and the relay's trace id, never any
// content of the users' messages.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/json.hpp"

namespace lumoth::diagnostics {

// The wall clock, injectable so that tests can set it (also before the epoch).
using Clock = std::function<std::chrono::system_clock::time_point()>;
inline Clock wall_clock() {
  return [] { return std::chrono::system_clock::now(); };
}

inline constexpr const char *kFileName = "diagnostics.json";
inline constexpr std::uint64_t kRetentionMs = 14ULL * 24 * 60 * 60 * 1000; // 1,209,600,000
inline constexpr std::size_t kMaxEntries = 200;
// 200 entries of the program's own make are about 25 KB; a file this large
// is not the program's log and is not read at all.
inline constexpr std::size_t kLogFileLimit = 1024 * 1024;

inline constexpr const char *kInvalidCode = "无效诊断类型";
inline constexpr const char *kSaveFailed = "诊断文件保存失败";

// Held by `record` and `export_log` from before they read the log until after
// they have written their file. No other lock is taken while it is held.
inline std::mutex LOCK;

// Milliseconds / whole seconds since the Unix epoch; 0 before the epoch.
std::uint64_t millis_since_epoch(std::chrono::system_clock::time_point time);
std::uint64_t seconds_since_epoch(std::chrono::system_clock::time_point time);

// One of the eight codes, byte for byte.
bool is_allowed_code(std::string_view code);
// Exactly 36 bytes, each an ASCII hex digit or '-'.
bool trace_id_passes(std::string_view trace);
// An object whose `at` is an unsigned integer literal younger than 14 days.
bool keep_entry(const Json &element, std::uint64_t now_ms);

// The elements of a log file's text, or why it is not a log: not one JSON
// array, or nested deeper than kJsonDepthLimit.
Expected<Json::array_t> parse_log_checked(std::string_view text);
// The same, empty unless the text is a log.
Json::array_t parse_log(std::string_view text);

// folder/diagnostics.json as read: its entries, and why a file that stands
// there could not be read as a log (none when it is missing or a log).
struct LogRead {
  Json::array_t log;
  std::optional<std::string> problem;
};
LogRead read_log_file(const std::filesystem::path &folder);
// Its entries only; empty when it cannot be read.
Json::array_t read_log(const std::filesystem::path &folder);

// The log after one record, without touching any file.
Json::array_t add_entry(Json::array_t log, std::string_view code, const std::optional<std::string> &trace,
                        std::uint64_t now_ms);

// The indented export document for a log.
std::string export_text(const Json::array_t &log);

// Appends one entry to folder/diagnostics.json; a file there that is not a
// log is first kept beside it (kept_files.hpp). Errors: kInvalidCode,
// kSaveFailed.
Status record(const std::filesystem::path &folder, std::string_view code,
              const std::optional<std::string> &trace, const Clock &clock = wall_clock());

// Replaces the file at `path` with `bytes`: a new file gets 0600, an existing
// one keeps its permission. Error: kSaveFailed.
Status write(const std::filesystem::path &path, std::string_view bytes);

// Writes the export document of the log in `folder` to `target`; the log
// itself is neither filtered nor rewritten. Error: kSaveFailed.
Status export_log(const std::filesystem::path &folder, const std::filesystem::path &target);

} // namespace lumoth::diagnostics
