#pragma once
// Snapshots from the manager page to the other pages, paced per page: at
// most one snapshot event in flight to a page; while it is, only the newest
// snapshot waits, and it goes once the page has run the one before. A page
// needs only the newest snapshot, so one slower than the manager skips the
// ones it could not keep up with instead of piling them up in its web
// process. When each is delivered before the next, every one goes at once.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/json_text.hpp"
#include "shell/shell.hpp"

namespace lumoth {

inline constexpr const char *kSnapshotEvent = "snapshot";

class LatestSnapshot {
public:
  // Main thread only, as are the shell's delivery callbacks that drive the
  // rest: the state below needs no lock.
  // Every page gets the same shared text: nothing is copied or written out
  // again per page.
  void send(Shell &shell, const std::string &label, const JsonText &snapshot);

private:
  struct Page {
    bool in_flight = false;
    std::optional<JsonText> waiting; // the newest snapshot held back
  };
  using Pages = std::map<std::string, Page>;

  static void emit(Shell &shell, const std::shared_ptr<Pages> &pages, const std::string &label,
                   const JsonText &snapshot);

  // Shared with the pending delivery callbacks, which may outlive this.
  std::shared_ptr<Pages> pages_ = std::make_shared<Pages>();
};

} // namespace lumoth
