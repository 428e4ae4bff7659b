#include "core/runtime.hpp"

#include <chrono>

#include "core/atomic_file.hpp"
#include "core/kept_files.hpp"

namespace lumoth {

namespace {

// On the file writer's thread.
Status write_settings(Runtime &runtime, const std::string &text) {
  if (std::optional<std::string> why = runtime.unread_settings.get()) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto now_ms = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    // Rather no save than the user's file lost.
    if (Status kept = keep_invalid_file(runtime.settings_path, *why, now_ms); !kept) return kept;
    runtime.unread_settings.set(std::nullopt);
  }
  return write_file_atomically(runtime.settings_path, text);
}

} // namespace

void save(Runtime &runtime, FileWriter::Then then) {
  // The text is made when the write starts, not when it is handed over: a
  // write that replaced queued ones, or that follows a save made on another
  // thread, carries the newest settings, never older ones.
  runtime.files.post_replacing(
      runtime.settings_path.string(),
      [&runtime] {
        std::string text = runtime.settings.with([](const Settings &s) { return format_settings(s); });
        return write_settings(runtime, text);
      },
      std::move(then));
}

} // namespace lumoth
