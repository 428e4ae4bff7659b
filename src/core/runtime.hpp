#pragma once
// The one native state object: created by the set-up step, shared by the
// commands, the menu handler and the relay task.

#include <filesystem>
#include <optional>
#include <string>

#include "core/file_writer.hpp"
#include "core/guarded.hpp"
#include "core/json.hpp"
#include "core/json_text.hpp"
#include "core/latest_snapshot.hpp"
#include "core/relay/relay_link.hpp"
#include "core/settings.hpp"

namespace lumoth {

struct Runtime {
  Runtime(std::filesystem::path settings_path, std::string profile_name, Settings settings)
      : settings(settings), settings_path(std::move(settings_path)), profile_name(std::move(profile_name)),
        live_interactive(settings.interactive) {}

  Guarded<JsonText> last_snapshot{JsonText::of(nullptr)};
  // Snapshot events to the panel and the pet; main thread only (publish).
  LatestSnapshot snapshot_events;
  Guarded<Settings> settings;
  const std::filesystem::path settings_path;
  const std::string profile_name;
  Guarded<bool> live_interactive;
  // The outbox of the current relay task and the generation counter.
  RelayLink relay;
  // Why settings.json could not be read as settings at start, until the
  // first save has kept that file beside it.
  Guarded<std::optional<std::string>> unread_settings;
  // Writes settings.json and diagnostics.json. Last, so that it is destroyed
  // first: its pending writes end while what they use still exists.
  FileWriter files;

  std::filesystem::path profile_dir() const { return settings_path.parent_path(); }
};

// Hands a write of settings.json to the file writer. The text is made of
// the settings as they are when that write starts (the lock is held only
// while it is made), so it carries every change made before the save; saves
// that queue up behind a write under way end as one write. `then` gets the
// outcome of the write that carried this save's change once it is on disk:
// nothing, or the system error's text. A stored file that could not be read
// as settings is first kept beside it.
void save(Runtime &runtime, FileWriter::Then then);

} // namespace lumoth
