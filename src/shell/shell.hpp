#pragma once
// The window shell: the one interface between the program and a desktop
// platform. Backends: gtk/ (GTK 3 + WebKitGTK) and memory/ (tests).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/json.hpp"
#include "core/json_text.hpp"

namespace lumoth {

// A monitor in physical pixels.
struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 1.0;
};

// Menus are data; every choice reaches the one menu handler by its id.
struct MenuEntry {
  enum class Kind { Item, Check, Separator, Submenu };
  Kind kind = Kind::Item;
  std::string id;
  std::string text;
  std::string accelerator; // e.g. "CmdOrCtrl+Q"; empty for none
  bool enabled = true;
  bool checked = false;
  std::vector<MenuEntry> children; // Submenu only
};
using Menu = std::vector<MenuEntry>;

// Menu identifiers with this prefix are the shell's own standard editing
// entries ("shell-edit-copy" and so on): the shell carries them out on the
// focused page and the program's menu handler never sees them.
inline constexpr std::string_view kShellEditPrefix = "shell-edit-";

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Unfocused };

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
};

// A native command from a page: name, arguments keyed by name (an object,
// checked but not yet read), and the caller's window label.
struct CommandCall {
  std::string label;
  std::string name;
  JsonText args;
};

// Answers a command exactly once; may be called later and from any thread.
using Reply = std::function<void(Expected<Json>)>;

// What every backend answers for a label it has no window for.
inline Failure window_not_found(const std::string &label) { return fail("window not found: " + label); }

class Shell {
public:
  virtual ~Shell() = default;

  // Windows by label. Main thread only.
  virtual bool has_window(const std::string &label) const = 0;
  virtual Status show_window(const std::string &label) = 0;
  virtual Status hide_window(const std::string &label) = 0;
  virtual Status focus_window(const std::string &label) = 0;
  virtual Expected<bool> is_visible(const std::string &label) const = 0;
  virtual Status set_focusable(const std::string &label, bool focusable) = 0;
  // Click-through: pointer input passes to what lies beneath.
  virtual Status set_ignore_pointer(const std::string &label, bool ignore) = 0;
  // Top-left corner in logical pixels.
  virtual Status set_position(const std::string &label, double x, double y) = 0;
  // Nothing when the window has no current monitor.
  virtual Expected<std::optional<Monitor>> current_monitor(const std::string &label) const = 0;
  virtual Status start_dragging(const std::string &label) = 0;
  // Pops up `menu` at a logical position inside the window.
  virtual Status popup_menu(const std::string &label, const Menu &menu, double x, double y) = 0;

  // Menus and the status icon. Main thread only.
  virtual Status set_app_menu(const Menu &menu) = 0;
  virtual Status create_status_icon(std::span<const std::uint8_t> rgba, const std::string &tooltip,
                                    const Menu &menu) = 0;
  virtual void set_menu_handler(std::function<void(const std::string &id)> handler) = 0;

  // Events to every window, or to the window with `label`. Any thread; an
  // event reaches only the listeners registered at the moment it arrives.
  virtual void emit(const std::string &event, const Json &payload) = 0;
  virtual void emit_to(const std::string &label, const std::string &event, const Json &payload) = 0;
  // emit_to, then `delivered` on the main thread once the event has been
  // handed to the target's page and the shell holds nothing more of it: a
  // producer on another thread paces itself by it. By default that is right
  // after the emit's own step on the main thread.
  virtual void emit_to_then(const std::string &label, const std::string &event, const Json &payload,
                            std::function<void()> delivered) {
    emit_to(label, event, payload);
    run_on_main(std::move(delivered));
  }
  // emit_to_then for a payload that is a checked JSON text already: the page
  // receives that text as it is, never built into a tree or written again.
  virtual void emit_text_to_then(const std::string &label, const std::string &event, const JsonText &payload,
                                 std::function<void()> delivered) = 0;

  // Runs `task` on the main thread. Any thread.
  virtual void run_on_main(std::function<void()> task) = 0;

  // Paths and identity.
  virtual Expected<std::filesystem::path> config_dir() const = 0; // per application
  virtual Expected<std::filesystem::path> desktop_dir() const = 0;
  virtual std::string app_version() const = 0;

  // Ends the event loop; the program exits with `status`.
  virtual void quit(int status) = 0;
};

// The program's handlers, registered with a backend before it runs.
struct AppHandlers {
  // Called once on the main thread after every window exists; an error
  // stops the program.
  std::function<Status(Shell &)> setup;
  // Returns true to refuse the event's default action (closing).
  std::function<bool(Shell &, const WindowEvent &)> window_event;
  std::function<void(Shell &, CommandCall, Reply)> dispatch;
};

} // namespace lumoth
