#include "core/diagnostic_commands.hpp"

#include "core/lossy_utf8.hpp"

namespace lumoth {
namespace {

constexpr const char *kManagerLabel = "manager";
constexpr const char *kRefused = "此窗口无权限";
constexpr const char *kNoDesktop = "无法打开桌面";
constexpr const char *kExportPrefix = "桌宠诊断-";
constexpr const char *kExportSuffix = ".json";

Failure invalid_argument(const std::string &command, const std::string &key, const std::string &why) {
  return fail("invalid args `" + key + "` for command `" + command + "`: " + why);
}

// Arguments that are not an object count as having no keys.
const Json *argument(const Json &args, const std::string &key) {
  if (!args.is_object()) return nullptr;
  auto found = args.find(key);
  return found == args.end() ? nullptr : &*found;
}

} // namespace

std::string diagnostics_export_name(std::uint64_t seconds) {
  return kExportPrefix + std::to_string(seconds) + kExportSuffix;
}

Status diagnostic_record(const std::string &label, const std::filesystem::path &profile_dir,
                         const std::string &code, const std::optional<std::string> &trace,
                         const diagnostics::Clock &clock) {
  if (label != kManagerLabel) return fail(kRefused);
  return diagnostics::record(profile_dir, code, trace, clock);
}

Expected<std::string> diagnostic_export(const std::string &label, const std::filesystem::path &profile_dir,
                                        const Shell &shell, const diagnostics::Clock &clock) {
  if (label != kManagerLabel) return fail(kRefused);
  std::uint64_t seconds = diagnostics::seconds_since_epoch(clock());
  auto desktop = shell.desktop_dir();
  if (!desktop) return fail(kNoDesktop);
  std::filesystem::path target = *desktop / diagnostics_export_name(seconds);
  if (auto written = diagnostics::export_log(profile_dir, target); !written) return fail(written.error());
  return lossy_utf8(target.string());
}

Expected<Json> diagnostic_record_command(const CommandCall &call, const std::filesystem::path &profile_dir,
                                         const diagnostics::Clock &clock) {
  const Json *code = argument(call.args, "code");
  if (!code) return invalid_argument(call.name, "code", "missing required key code");
  if (!code->is_string()) return invalid_argument(call.name, "code", "expected a string");
  std::optional<std::string> trace;
  if (const Json *given = argument(call.args, "trace"); given && !given->is_null()) {
    if (!given->is_string()) return invalid_argument(call.name, "trace", "expected a string or null");
    trace = given->get<std::string>();
  }
  auto recorded = diagnostic_record(call.label, profile_dir, code->get<std::string>(), trace, clock);
  if (!recorded) return fail(recorded.error());
  return Json(nullptr);
}

Expected<Json> diagnostic_export_command(const CommandCall &call, const std::filesystem::path &profile_dir,
                                         const Shell &shell, const diagnostics::Clock &clock) {
  auto path = diagnostic_export(call.label, profile_dir, shell, clock);
  if (!path) return fail(path.error());
  return Json(*path);
}

} // namespace lumoth
