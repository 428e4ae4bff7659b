/*
 * Implements the two diagnostic commands. Each first refuses any caller but the manager window,
 * replying at once. Otherwise it posts the file work to the FileWriter, whose completion callback
 * turns the resulting Status into the reply. The record command checks the code before posting.
 * The export command fixes the file name and desktop folder before posting.
 */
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

// With seconds 42 the name is "桌宠诊断-42.json". Two exports in the same second get the same name,
// and the later one replaces the earlier.
std::string diagnostics_export_name(std::uint64_t seconds) {
  return kExportPrefix + std::to_string(seconds) + kExportSuffix;
}

// A fresh account may have no desktop folder yet. Make it, and any missing
// parent, readable by its owner only; a folder that exists keeps its mode.
Status ensure_private_folder(const std::filesystem::path &folder) {
  // Walks the path one component at a time, trying mkdir with 0700 on each prefix (the umask still
  // applies). EEXIST is accepted, so existing folders are left as they are; any other mkdir error
  // becomes kSaveFailed.
  std::filesystem::path built;
  for (const std::filesystem::path &part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return fail(diagnostics::kSaveFailed);
  }
  return done();
}

} // namespace

void diagnostic_record_command(const std::string &label, const Json &args,
                               const std::filesystem::path &profile_dir, FileWriter &files, Reply reply,
                               const diagnostics::Clock &clock) {
  if (!is_manager(label)) return reply(fail(kWindowRefused));
  // Safe only because the dispatcher assembled `args` from kDiagnosticRecordArgs, so "code" is
  // always a string here.
  std::string code = args["code"].get<std::string>();
  // An unknown code touches no file and waits for no other write.
  if (!diagnostics::is_allowed_code(code)) return reply(fail(diagnostics::kInvalidCode));
  std::optional<std::string> trace;
  // Assembly turns an absent trace into null, and null leaves `trace` empty. The trace id's form
  // is checked later by diagnostics::record, which stores null for one that does not pass.
  if (args["trace"].is_string()) trace = args["trace"].get<std::string>();
  // Everything the task needs is captured by value, so it can run after this call has returned.
  files.post([profile_dir, code = std::move(code), trace = std::move(trace),
              clock] { return diagnostics::record(profile_dir, code, trace, clock); },
             [reply = std::move(reply)](Status recorded) {
               if (!recorded) return reply(fail(recorded.error()));
               reply(Json(nullptr));
             });
}

void diagnostic_export_command(const std::string &label, const std::filesystem::path &profile_dir,
                               const Shell &shell, FileWriter &files, Reply reply,
                               const diagnostics::Clock &clock) {
  if (!is_manager(label)) return reply(fail(kWindowRefused));
  // The time is read here on the calling thread, so the file name is fixed before the work is
  // queued.
  std::uint64_t seconds = diagnostics::seconds_since_epoch(clock());
  auto desktop = shell.desktop_dir();
  if (!desktop) return reply(fail(kNoDesktop));
  std::filesystem::path target = *desktop / diagnostics_export_name(seconds);
  files.post(
      [profile_dir, folder = *desktop, target] {
        // Creating the folder inside the posted task keeps it in order with the other file writes.
        if (Status made = ensure_private_folder(folder); !made) return made;
        return diagnostics::export_log(profile_dir, target);
      },
      [reply = std::move(reply), target](Status written) {
        if (!written) return reply(fail(written.error()));
        // The path goes through lossy_utf8 so that bytes in it that are not UTF-8 cannot break the
        // JSON reply.
        reply(Json(lossy_utf8(target.string())));
      });
}

} // namespace lumoth
