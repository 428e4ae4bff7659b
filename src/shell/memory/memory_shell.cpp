/*
 * Implements the Shell interface with no desktop: window operations edit entries in a map keyed by
 * label, menus and the status icon land in public fields, and emitted events and main-thread tasks
 * are appended to vectors that a test reads back. A test plays the user with choose_menu, which
 * goes through the stored menu handler, and plays the main loop with run_posted. emit_text_to_then
 * records the event and queues `delivered`, so that callback runs only when the test calls
 * run_posted. emitted_ and posted_ share one mutex because emits and run_on_main may come from any
 * thread.
 */
#include "shell/memory/memory_shell.hpp"

#include "core/config.hpp"

namespace lumoth {

// Indexing default-constructs each Window as hidden, focusable, unfocused, with no position or
// monitor; a repeated label collapses into one entry.
MemoryShell::MemoryShell(std::vector<std::string> labels) {
  for (const auto &label : labels)
    windows[label];
}

bool MemoryShell::has_window(const std::string &label) const { return windows.count(label) != 0; }

// The injected failure is checked before the lookup, so it wins even for an unknown label, and
// `op` never runs on a failing call.
Status MemoryShell::window_op(const std::string &label, const std::function<void(Window &)> &op) {
  if (fail_window_ops) return fail(*fail_window_ops);
  auto it = windows.find(label);
  if (it == windows.end()) return window_not_found(label);
  op(it->second);
  return done();
}

Status MemoryShell::show_window(const std::string &label) {
  return window_op(label, [](Window &w) { w.visible = true; });
}
Status MemoryShell::hide_window(const std::string &label) {
  return window_op(label, [](Window &w) { w.visible = false; });
}
Status MemoryShell::focus_window(const std::string &label) {
  return window_op(label, [](Window &w) { w.focused = true; });
}
// Reads the map directly rather than through window_op, so fail_window_ops does not affect it.
Expected<bool> MemoryShell::is_visible(const std::string &label) const {
  auto it = windows.find(label);
  if (it == windows.end()) return window_not_found(label);
  return it->second.visible;
}
Status MemoryShell::set_focusable(const std::string &label, bool focusable) {
  return window_op(label, [&](Window &w) { w.focusable = focusable; });
}
Status MemoryShell::set_ignore_pointer(const std::string &label, bool ignore) {
  return window_op(label, [&](Window &w) { w.ignore_pointer = ignore; });
}
Status MemoryShell::set_position(const std::string &label, double x, double y) {
  return window_op(label, [&](Window &w) { w.position = std::make_pair(x, y); });
}
// Has its own injected failure, also checked before the label, so an unknown label still reports
// the injected message.
Expected<std::optional<Monitor>> MemoryShell::current_monitor(const std::string &label) const {
  if (fail_monitor_query) return fail(*fail_monitor_query);
  auto it = windows.find(label);
  if (it == windows.end()) return window_not_found(label);
  return it->second.monitor;
}
Status MemoryShell::start_dragging(const std::string &label) {
  return window_op(label, [](Window &w) { ++w.drags; });
}
// Checks only the label; fail_window_ops does not apply to popups.
Status MemoryShell::popup_menu(const std::string &label, const Menu &menu, double x, double y) {
  if (!has_window(label)) return window_not_found(label);
  popups.push_back({label, menu, x, y});
  return done();
}
Status MemoryShell::set_app_menu(const Menu &menu) {
  app_menu = menu;
  return done();
}
// Only the byte count of the pixels is kept, which is enough for a test to check the size passed.
Status MemoryShell::create_status_icon(std::span<const std::uint8_t> rgba, const std::string &tooltip,
                                       const Menu &menu) {
  status_icon_bytes = rgba.size();
  status_tooltip = tooltip;
  status_menu = menu;
  return done();
}
void MemoryShell::set_menu_handler(std::function<void(const std::string &)> handler) {
  menu_handler_ = std::move(handler);
}
void MemoryShell::emit(const std::string &event, const Json &payload) { record({"", event, payload}); }
void MemoryShell::emit_to(const std::string &label, const std::string &event, const Json &payload) {
  record({label, event, payload});
}
void MemoryShell::emit_text_to_then(const std::string &label, const std::string &event,
                                    const JsonText &payload, std::function<void()> delivered) {
  // Keeps both the parsed tree, for comparing with emit_to records, and the exact text, which is
  // only filled in for this kind of emit.
  record({label, event, payload.tree(), std::string(payload.text())});
  run_on_main(std::move(delivered));
}
void MemoryShell::record(Emitted emitted) {
  std::lock_guard lock(mutex_);
  emitted_.push_back(std::move(emitted));
}
void MemoryShell::run_on_main(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(task));
}
Expected<std::filesystem::path> MemoryShell::config_dir() const {
  if (!config_folder) return fail("no configuration folder");
  return *config_folder;
}
Expected<std::filesystem::path> MemoryShell::desktop_dir() const {
  if (!desktop_folder) return fail("no desktop folder");
  return *desktop_folder;
}
std::string MemoryShell::app_version() const { return kVersion; }
void MemoryShell::quit(int status) { quit_status = status; }

void MemoryShell::choose_menu(const std::string &id) {
  if (menu_handler_) menu_handler_(id);
}
std::vector<MemoryShell::Emitted> MemoryShell::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}
void MemoryShell::clear_emitted() {
  std::lock_guard lock(mutex_);
  emitted_.clear();
}
// Swaps the queue out under the lock and runs the tasks unlocked, so a task that calls run_on_main
// or emit does not block on mutex_. Tasks queued while these run wait for the next call. For
// example, with two tasks queued and one of them posting a third, this returns 2 and the next call
// returns 1.
std::size_t MemoryShell::run_posted() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(posted_);
  }
  for (auto &task : tasks)
    task();
  return tasks.size();
}

} // namespace lumoth
