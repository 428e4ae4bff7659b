#include "core/latest_snapshot.hpp"

namespace lumoth {

void LatestSnapshot::send(Shell &shell, const std::string &label, const JsonText &snapshot) {
  Page &page = (*pages_)[label];
  if (page.in_flight) {
    page.waiting = snapshot; // replaces an older one still waiting
    return;
  }
  emit(shell, pages_, label, snapshot);
}

void LatestSnapshot::emit(Shell &shell, const std::shared_ptr<Pages> &pages, const std::string &label,
                          const JsonText &snapshot) {
  (*pages)[label].in_flight = true;
  // The shell holds this callback, so it outlives it.
  shell.emit_text_to_then(label, kSnapshotEvent, snapshot, [&shell, pages, label] {
    Page &page = (*pages)[label];
    page.in_flight = false;
    if (!page.waiting) return;
    JsonText next = std::move(*page.waiting);
    page.waiting.reset();
    emit(shell, pages, label, next);
  });
}

} // namespace lumoth
