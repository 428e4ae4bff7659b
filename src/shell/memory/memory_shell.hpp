#pragma once
// An in-memory window shell for tests: records what the program asked of
// it and lets a test play the user, the monitor and the file system.

#include <map>
#include <mutex>

#include "shell/shell.hpp"

namespace lumoth {

class MemoryShell : public Shell {
public:
  struct Window {
    bool visible = false;
    bool focusable = true;
    bool ignore_pointer = false;
    bool focused = false;
    std::optional<std::pair<double, double>> position;
    std::optional<Monitor> monitor;
    int drags = 0;
  };
  struct Emitted {
    std::string target; // empty: every window
    std::string event;
    Json payload;
    std::optional<std::string> text; // the exact text of an emit_text_to_then
  };
  struct Popup {
    std::string label;
    Menu menu;
    double x, y;
  };

  explicit MemoryShell(std::vector<std::string> labels = {"manager", "panel", "pet"});

  bool has_window(const std::string &label) const override;
  Status show_window(const std::string &label) override;
  Status hide_window(const std::string &label) override;
  Status focus_window(const std::string &label) override;
  Expected<bool> is_visible(const std::string &label) const override;
  Status set_focusable(const std::string &label, bool focusable) override;
  Status set_ignore_pointer(const std::string &label, bool ignore) override;
  Status set_position(const std::string &label, double x, double y) override;
  Expected<std::optional<Monitor>> current_monitor(const std::string &label) const override;
  Status start_dragging(const std::string &label) override;
  Status popup_menu(const std::string &label, const Menu &menu, double x, double y) override;
  Status set_app_menu(const Menu &menu) override;
  Status create_status_icon(std::span<const std::uint8_t> rgba, const std::string &tooltip,
                            const Menu &menu) override;
  void set_menu_handler(std::function<void(const std::string &id)> handler) override;
  void emit(const std::string &event, const Json &payload) override;
  void emit_to(const std::string &label, const std::string &event, const Json &payload) override;
  // Recorded with the text's tree as the payload; `delivered` is queued like
  // any task for the main thread.
  void emit_text_to_then(const std::string &label, const std::string &event, const JsonText &payload,
                         std::function<void()> delivered) override;
  void run_on_main(std::function<void()> task) override;
  Expected<std::filesystem::path> config_dir() const override;
  Expected<std::filesystem::path> desktop_dir() const override;
  std::string app_version() const override;
  void quit(int status) override;

  // Test controls.
  void choose_menu(const std::string &id); // as if the user picked it
  std::vector<Emitted> emitted() const;    // thread-safe copy
  void clear_emitted();
  std::size_t run_posted(); // runs the tasks queued by run_on_main

  std::map<std::string, Window> windows;
  std::optional<std::filesystem::path> config_folder;
  std::optional<std::filesystem::path> desktop_folder;
  std::optional<Menu> app_menu;
  std::optional<Menu> status_menu;
  std::string status_tooltip;
  std::size_t status_icon_bytes = 0;
  std::vector<Popup> popups;
  std::optional<int> quit_status;
  // A failure to inject for the next window operation of any kind.
  std::optional<std::string> fail_window_ops;
  std::optional<std::string> fail_monitor_query;

protected:
  void record(Emitted emitted); // thread-safe

private:
  Status window_op(const std::string &label, const std::function<void(Window &)> &op);

  std::function<void(const std::string &)> menu_handler_;
  mutable std::mutex mutex_; // guards emitted_ and posted_
  std::vector<Emitted> emitted_;
  std::vector<std::function<void()>> posted_;
};

} // namespace lumoth
