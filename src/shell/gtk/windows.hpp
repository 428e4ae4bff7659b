#pragma once
// The program's windows by label, and what the program does to them.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/command_channel.hpp"
#include "shell/gtk/event_lanes.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/page_window.hpp"
#include "shell/shell.hpp"

namespace lumoth::gtk {

class Windows {
public:
  Windows(const BuiltInConfiguration &config, CloseRequest close_requested);

  // Creates every window of the configuration, pages served by `context`,
  // their messages going to `channel`.
  Status create_all(WebKitWebContext *context, CommandChannel &channel);

  PageWindow *find(const std::string &label) const;
  const std::vector<std::unique_ptr<PageWindow>> &all() const { return windows_; }
  // Shared by every window, so that menu accelerators work in all of them.
  GtkAccelGroup *accel_group() const { return commons_.accel_group; }
  // The web links the pages have handed to the browser.
  const LinkOpener &links() const { return links_; }

  // Hands the event to the page of window `label`, or of every window when
  // `label` is empty; `delivered` (may be empty) runs once every page has
  // taken it, so a producer that paces itself by it never outruns the pages.
  // Events to one page reach it in the order given here.
  // `payload_json` is JSON text, valid UTF-8 without NUL bytes.
  void dispatch_event(const std::string &label, const std::string &event, std::string_view payload_json,
                      std::function<void()> delivered);
  // Runs a WebKit editing command in the page of the active window.
  void edit_active(const char *command);

  Status show(const std::string &label);
  Status hide(const std::string &label);
  Status focus(const std::string &label);
  Expected<bool> is_visible(const std::string &label) const;
  Status set_focusable(const std::string &label, bool focusable);
  Status set_ignore_pointer(const std::string &label, bool ignore);
  Status set_position(const std::string &label, double x, double y);
  Expected<std::optional<Monitor>> current_monitor(const std::string &label) const;
  Status start_dragging(const std::string &label);

private:
  // How long the hidden windows' pages wait at most for the shown ones to paint.
  static constexpr guint kLaterPagesDeadlineMs = 1000;
  struct Painted {
    Windows *windows;
    std::string label;
  };
  void watch_first_paint(WebKitUserContentManager *content, const std::string &label);
  static void on_painted(WebKitUserContentManager *, WebKitJavascriptResult *, gpointer painted);
  static gboolean on_shown_page_failed(WebKitWebView *view, WebKitLoadEvent, gchar *, GError *,
                                       gpointer self);
  static gboolean on_later_deadline(gpointer self);
  // A shown window's page has painted, or has failed to load.
  void shown_page_done(const std::string &label);
  void load_later_pages();

  const BuiltInConfiguration &config_;
  CloseRequest close_requested_;
  WindowCommons commons_;
  std::vector<std::unique_ptr<PageWindow>> windows_;
  LinkOpener links_;
  std::set<std::string> unpainted_; // shown windows whose page has not painted yet
  std::vector<std::size_t> later_;  // windows whose page waits for them
  guint later_timer_ = 0;
  EventLanes lanes_;
};

} // namespace lumoth::gtk
