#include "core/diagnostic_commands.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "core/lossy_utf8.hpp"
#include "core/window_rules.hpp"

namespace lumoth {
namespace {

constexpr const char *kNoDesktop = "无法打开桌面";
constexpr const char *kExportPrefix = "桌宠诊断-";
constexpr const char *kExportSuffix = ".json";

std::string diagnostics_export_name(std::uint64_t seconds) {
  return kExportPrefix + std::to_string(seconds) + kExportSuffix;
}

// A fresh account may have no desktop folder yet. Make it, and any missing
// parent, readable by its owner only; a folder that exists keeps its mode.
Status ensure_private_folder(const std::filesystem::path &folder) {
  std::filesystem::path built;
  for (const std::filesystem::path &part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return fail(diagnostics::kSaveFailed);
  }
  return done();
}

Status diagnostic_record(const std::string &label, const std::filesystem::path &profile_dir,
                         const std::string &code, const std::optional<std::string> &trace,
                         const diagnostics::Clock &clock) {
  if (!is_manager(label)) return fail(kWindowRefused);
  return diagnostics::record(profile_dir, code, trace, clock);
}

Expected<std::string> diagnostic_export(const std::string &label, const std::filesystem::path &profile_dir,
                                        const Shell &shell, const diagnostics::Clock &clock) {
  if (!is_manager(label)) return fail(kWindowRefused);
  std::uint64_t seconds = diagnostics::seconds_since_epoch(clock());
  auto desktop = shell.desktop_dir();
  if (!desktop) return fail(kNoDesktop);
  if (Status made = ensure_private_folder(*desktop); !made) return fail(made.error());
  std::filesystem::path target = *desktop / diagnostics_export_name(seconds);
  if (auto written = diagnostics::export_log(profile_dir, target); !written) return fail(written.error());
  return lossy_utf8(target.string());
}

} // namespace

Expected<Json> diagnostic_record_command(const std::string &label, const Json &args,
                                         const std::filesystem::path &profile_dir,
                                         const diagnostics::Clock &clock) {
  std::optional<std::string> trace;
  if (args["trace"].is_string()) trace = args["trace"].get<std::string>();
  auto recorded = diagnostic_record(label, profile_dir, args["code"].get<std::string>(), trace, clock);
  if (!recorded) return fail(recorded.error());
  return Json(nullptr);
}

Expected<Json> diagnostic_export_command(const std::string &label, const std::filesystem::path &profile_dir,
                                         const Shell &shell, const diagnostics::Clock &clock) {
  auto path = diagnostic_export(label, profile_dir, shell, clock);
  if (!path) return fail(path.error());
  return Json(*path);
}

} // namespace lumoth
