#include "core/diagnostics.hpp"

#include <algorithm>
#include <array>

#include "core/atomic_file.hpp"
#include "core/config.hpp"
#include "core/json_depth.hpp"
#include "core/kept_files.hpp"
#include "core/platform.hpp"

namespace lumoth::diagnostics {
namespace {

constexpr std::array<std::string_view, 8> kAllowedCodes = {
    "APP_START",     "AUTH_ERROR",      "CLIENT_ERROR", "SERVER_ERROR",
    "NETWORK_ERROR", "TRANSPORT_ERROR", "TIMEOUT",      "UNHANDLED_REJECTION",
};
constexpr std::size_t kTraceIdLength = 36;
constexpr mode_t kNewFileMode = 0600;

std::string to_text(const Json &value, int indent) {
  // Parsed strings are valid UTF-8 already; replacing keeps a stray byte
  // from turning into an exception.
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::uint64_t millis_since_epoch(std::chrono::system_clock::time_point time) {
  auto since = time.time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::uint64_t seconds_since_epoch(std::chrono::system_clock::time_point time) {
  return millis_since_epoch(time) / 1000;
}

bool is_allowed_code(std::string_view code) {
  return std::find(kAllowedCodes.begin(), kAllowedCodes.end(), code) != kAllowedCodes.end();
}

bool trace_id_passes(std::string_view trace) {
  return trace.size() == kTraceIdLength && std::all_of(trace.begin(), trace.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
         });
}

bool keep_entry(const Json &element, std::uint64_t now_ms) {
  if (!element.is_object()) return false;
  auto at = element.find("at");
  // The parser gives the unsigned kind only to integer literals without
  // sign, fraction or exponent that fit in 64 bits.
  if (at == element.end() || !at->is_number_unsigned()) return false;
  auto value = at->get<std::uint64_t>();
  // at + retention > now, without overflowing near 2^64.
  return now_ms < kRetentionMs || value > now_ms - kRetentionMs;
}

Expected<Json::array_t> parse_log_checked(std::string_view text) {
  // The library's reader takes a NUL byte for the end of the text; JSON has
  // no place for one, so whatever follows it would pass unseen.
  if (text.find('\0') != std::string_view::npos) return fail("a NUL byte");
  // Bounded: the log is copied and written recursively.
  Json parsed = parse_bounded(text);
  if (parsed.is_discarded()) return fail("not JSON, or nested too deeply");
  if (!parsed.is_array()) return fail("not a JSON array");
  return std::move(parsed.get_ref<Json::array_t &>());
}

Json::array_t parse_log(std::string_view text) {
  Expected<Json::array_t> log = parse_log_checked(text);
  return log ? std::move(*log) : Json::array_t{};
}

LogRead read_log_file(const std::filesystem::path &folder) {
  const std::filesystem::path path = folder / kFileName;
  Expected<std::string> text = read_whole_file(path, kLogFileLimit);
  if (!text) {
    if (nothing_at(path)) return {};
    return {{}, text.error()};
  }
  Expected<Json::array_t> log = parse_log_checked(*text);
  if (!log) return {{}, log.error()};
  return {std::move(*log), std::nullopt};
}

Json::array_t read_log(const std::filesystem::path &folder) { return read_log_file(folder).log; }

Json::array_t add_entry(Json::array_t log, std::string_view code, const std::optional<std::string> &trace,
                        std::uint64_t now_ms) {
  std::erase_if(log, [now_ms](const Json &element) { return !keep_entry(element, now_ms); });
  Json trace_id = nullptr;
  if (trace && trace_id_passes(*trace)) trace_id = *trace;
  log.push_back(Json{{"at", now_ms},
                     {"code", std::string(code)},
                     {"platform", kPlatform},
                     {"traceId", std::move(trace_id)},
                     {"version", kVersion}});
  if (log.size() > kMaxEntries) log.erase(log.begin(), log.end() - kMaxEntries);
  return log;
}

std::string export_text(const Json::array_t &log) {
  return to_text(Json{{"logs", log}, {"platform", kPlatform}, {"version", kVersion}}, 2);
}

Status record(const std::filesystem::path &folder, std::string_view code,
              const std::optional<std::string> &trace, const Clock &clock) {
  if (!is_allowed_code(code)) return fail(kInvalidCode);
  std::lock_guard hold(LOCK);
  LogRead read = read_log_file(folder);
  std::uint64_t now_ms = millis_since_epoch(clock());
  // What could not be read as a log is kept beside before it is replaced.
  if (read.problem && !keep_invalid_file(folder / kFileName, *read.problem, now_ms)) return fail(kSaveFailed);
  Json::array_t log = add_entry(std::move(read.log), code, trace, now_ms);
  return write(folder / kFileName, to_text(Json(std::move(log)), -1));
}

Status write(const std::filesystem::path &path, std::string_view bytes) {
  if (!write_file_atomically(path, bytes, kNewFileMode)) return fail(kSaveFailed);
  return done();
}

Status export_log(const std::filesystem::path &folder, const std::filesystem::path &target) {
  std::lock_guard hold(LOCK);
  return write(target, export_text(read_log(folder)));
}

} // namespace lumoth::diagnostics
