/*
 * Owns the page windows built from the configuration's window table and routes shell commands to
 * them by label. create_all builds them in load order and has every later view share the first
 * view's web process. It loads only the shown pages at once; hidden ones wait until each shown
 * page has painted or failed, or until a deadline fires. Label-based commands look the window up
 * with find and answer window_not_found for unknown labels.
 */
#include "shell/gtk/windows.hpp"

#include <cmath>

#include "shell/gtk/icon_pixbuf.hpp"
#include "shell/gtk/navigation.hpp"

namespace lumoth::gtk {

Windows::Windows(const BuiltInConfiguration &config, CloseRequest close_requested)
    : config_(config), close_requested_(std::move(close_requested)) {
  // The accelerator group and the icon list go into commons_, which every window is built with.
  commons_.accel_group = gtk_accel_group_new();
  commons_.icons = window_icons(config.default_icon_rgba);
}

namespace {

// The page's first paint, reported by the bridge script.
constexpr const char *kPaintedHandler = "painted";

} // namespace

Status Windows::create_all(WebKitWebContext *context, CommandChannel &channel) {
  commons_.context = context;
  commons_.settings = new_view_settings();
  // Kept in table order; created in load order. The pages share one web
  // process: the shown windows' pages load at once, the hidden ones' once
  // every shown page has painted, so that they do not hold up what the user
  // is waiting for.
  windows_.resize(config_.windows.size());
  WebKitWebView *first = nullptr;
  for (std::size_t index : load_order(config_.windows)) {
    const WindowDefinition &def = config_.windows[index];
    WebKitUserContentManager *content = channel.new_content_manager(def.label);
    // Only shown pages are watched, since only their paint holds back the hidden pages.
    if (def.visible) watch_first_paint(content, def.label);
    // The first view gets no related view and starts the web process; each later one passes it as
    // `related`.
    windows_[index] = create_page_view(def, commons_, first, content, close_requested_);
    PageWindow &page = *windows_[index];
    // Navigation is guarded before any page is loaded.
    guard_navigation(page, links_);
    channel.attach_view(def.label, page.view);
    if (!first) first = page.view;
    // The first load starts the web process, which then starts up while
    // GTK builds the windows.
    if (def.visible) {
      // Every shown page joins unpainted_, and the hidden pages load once that set is empty.
      unpainted_.insert(def.label);
      g_signal_connect(page.view, "load-failed", G_CALLBACK(on_shown_page_failed), this);
      load_page(page, def);
    } else {
      later_.push_back(index);
    }
    frame_page_window(page, def, commons_);
  }
  // With no shown window the hidden pages load at once; otherwise a deadline bounds the wait.
  if (unpainted_.empty()) {
    load_later_pages();
  } else {
    // A shown page that never paints (a window mapped where nothing is drawn,
    // a page that hangs) must not keep the others from loading.
    later_timer_ = g_timeout_add(kLaterPagesDeadlineMs, on_later_deadline, this);
  }
  return done();
}

void Windows::watch_first_paint(WebKitUserContentManager *content, const std::string &label) {
  // The Painted record is freed by the closure's destroy notify when the handler is disconnected.
  g_signal_connect_data(
      content, (std::string("script-message-received::") + kPaintedHandler).c_str(), G_CALLBACK(on_painted),
      new Painted{this, label}, [](gpointer data, GClosure *) { delete static_cast<Painted *>(data); },
      GConnectFlags(0));
  // The handler's name is the one the bridge script posts to, so the two must match.
  webkit_user_content_manager_register_script_message_handler(content, kPaintedHandler);
}

void Windows::on_painted(WebKitUserContentManager *, WebKitJavascriptResult *, gpointer data) {
  auto *painted = static_cast<Painted *>(data);
  PageWindow *page = painted->windows->find(painted->label);
  // Only the program's own page counts; the bridge is in no other.
  if (!page || !shows_own_page(page->view)) return;
  painted->windows->shown_page_done(painted->label);
}

gboolean Windows::on_shown_page_failed(WebKitWebView *view, WebKitLoadEvent, gchar *, GError *,
                                       gpointer self) {
  auto *windows = static_cast<Windows *>(self);
  // The view is matched back to its label; a failed load counts as done so the others still load.
  for (const auto &page : windows->windows_) {
    if (page && page->view == view) windows->shown_page_done(page->label);
  }
  // Returning FALSE lets WebKit's own failure handling run as well.
  return FALSE;
}

gboolean Windows::on_later_deadline(gpointer self) {
  auto *windows = static_cast<Windows *>(self);
  // Zeroing the id first keeps load_later_pages from removing the source now being dispatched.
  windows->later_timer_ = 0;
  windows->load_later_pages();
  return G_SOURCE_REMOVE;
}

void Windows::shown_page_done(const std::string &label) {
  // erase returns 0 for a label already counted, so a second paint, or a failure after a paint,
  // does nothing. Example: with panel and main shown, panel's paint leaves {main}, and main's
  // failure empties the set and loads the rest.
  if (unpainted_.erase(label) && unpainted_.empty()) load_later_pages();
}

void Windows::load_later_pages() {
  if (later_timer_) {
    g_source_remove(later_timer_);
    later_timer_ = 0;
  }
  // Moving out and then clearing leaves later_ empty, so a second call loads nothing.
  std::vector<std::size_t> later = std::move(later_);
  later_.clear();
  for (std::size_t index : later)
    load_page(*windows_[index], config_.windows[index]);
}

PageWindow *Windows::find(const std::string &label) const {
  for (const auto &page : windows_) {
    // Returns the first window whose label matches, or null if there is none.
    if (page->label == label) return page.get();
  }
  return nullptr;
}

void Windows::dispatch_event(const std::string &label, const std::string &event,
                             std::string_view payload_json, std::function<void()> delivered) {
  // One Delivery is shared by every send. An empty label sends to every window.
  auto delivery = std::make_shared<Delivery>(std::move(delivered));
  for (const auto &page : windows_) {
    if (!label.empty() && page->label != label) continue;
    // Events carry the program's state: never into a document of another origin.
    if (!shows_own_page(page->view)) continue;
    lanes_.send(page->view, event, payload_json, delivery);
  }
}

void Windows::edit_active(const char *command) {
  for (const auto &page : windows_) {
    // Windows that are not active are skipped.
    if (gtk_window_is_active(GTK_WINDOW(page->window))) {
      webkit_web_view_execute_editing_command(page->view, command);
    }
  }
}

Status Windows::show(const std::string &label) {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  gtk_widget_show(page->window);
  return done();
}

Status Windows::hide(const std::string &label) {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  gtk_widget_hide(page->window);
  return done();
}

Status Windows::focus(const std::string &label) {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  gtk_window_present(GTK_WINDOW(page->window));
  return done();
}

Expected<bool> Windows::is_visible(const std::string &label) const {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  return static_cast<bool>(gtk_widget_get_visible(page->window));
}

Status Windows::set_focusable(const std::string &label, bool focusable) {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  gtk_window_set_accept_focus(GTK_WINDOW(page->window), focusable);
  // Focus on map is set too, so a window that may not be focused does not take focus when shown.
  gtk_window_set_focus_on_map(GTK_WINDOW(page->window), focusable);
  return done();
}

Status Windows::set_ignore_pointer(const std::string &label, bool ignore) {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  page->ignore_pointer = ignore;
  // The input shape is applied at once, matching the flag just stored.
  apply_input_shape(*page);
  return done();
}

Status Windows::set_position(const std::string &label, double x, double y) {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  // NaN and infinity are refused before lround. Rounding goes half away from zero, so 10.5 becomes
  // 11 and -10.5 becomes -11.
  if (!std::isfinite(x) || !std::isfinite(y)) return fail("position is not finite");
  // GTK 3 places windows in whole logical pixels.
  gtk_window_move(GTK_WINDOW(page->window), static_cast<int>(std::lround(x)),
                  static_cast<int>(std::lround(y)));
  return done();
}

Expected<std::optional<Monitor>> Windows::current_monitor(const std::string &label) const {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  GdkWindow *gdk_window = gtk_widget_get_window(page->window);
  // A window not yet realized has no GdkWindow and answers an empty optional rather than an error.
  if (!gdk_window) return std::optional<Monitor>();
  GdkMonitor *monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
  if (!monitor) return std::optional<Monitor>();
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  // GDK reports logical pixels; the monitor record is physical.
  return std::optional<Monitor>(
      Monitor{area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
              static_cast<std::uint32_t>(area.height * scale), static_cast<double>(scale)});
}

Status Windows::start_dragging(const std::string &label) {
  PageWindow *page = find(label);
  if (!page) return window_not_found(label);
  // The move needs the button, root position and time of a real press.
  if (!page->last_button) return fail("no pointer press to drag from");
  const GdkEventButton &press = page->last_button->button;
  // The window manager takes over the move from the press's own button, root coordinates and
  // timestamp.
  gtk_window_begin_move_drag(GTK_WINDOW(page->window), static_cast<int>(press.button),
                             static_cast<int>(press.x_root), static_cast<int>(press.y_root), press.time);
  end_press(*page);
  return done();
}

} // namespace lumoth::gtk
