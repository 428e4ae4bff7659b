/*
 * Runs the program on GTK and WebKit: run_gtk_shell settles the display backend, opens GTK, builds
 * the shell, starts it and blocks in the main loop. GtkShell implements the platform-free Shell by
 * handing window, menu and status-icon calls to its parts, and sends every event to the pages
 * through run_on_main so that the pages are reached on the main thread. start makes the profile's
 * web context and every window, makes SIGTERM, SIGINT and SIGHUP quit the loop, and queues the
 * set-up handler as the loop's first task. A failed set-up turns the run's result into an error.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <glib-unix.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/command_channel.hpp"
#include "shell/gtk/display.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/menus.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/paths.hpp"
#include "shell/gtk/status_icon.hpp"
#include "shell/gtk/test_door_host.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/windows.hpp"

namespace lumoth {
namespace {

// Puts the shell's parts together behind the platform-free interface.
class GtkShell final : public Shell {
public:
  // Members start in declaration order: handlers_ is filled before channel_ copies its dispatch,
  // and windows_ exists before menus_ is built on it. The windows ask close_requested whether a
  // close request is taken.
  GtkShell(const BuiltInConfiguration &config, std::string profile, ShellComponents components,
           AppHandlers handlers)
      : config_(config), profile_(std::move(profile)), handlers_(std::move(handlers)),
        channel_(*this, config, components, handlers_.dispatch),
        windows_(config, [this](const std::string &label) { return close_requested(label); }),
        menus_(windows_), status_icon_(config) {}

  Status start();
  // A set-up failure recorded by on_setup outranks the exit status, which is otherwise the value
  // last passed to quit, or 0 when quit was never called.
  Expected<int> run() {
    gtk_main();
    if (setup_failure_) return fail(*setup_failure_);
    return exit_status_;
  }

  bool has_window(const std::string &label) const override { return windows_.find(label) != nullptr; }
  Status show_window(const std::string &label) override { return windows_.show(label); }
  Status hide_window(const std::string &label) override { return windows_.hide(label); }
  Status focus_window(const std::string &label) override { return windows_.focus(label); }
  Expected<bool> is_visible(const std::string &label) const override { return windows_.is_visible(label); }
  Status set_focusable(const std::string &label, bool focusable) override {
    return windows_.set_focusable(label, focusable);
  }
  Status set_ignore_pointer(const std::string &label, bool ignore) override {
    return windows_.set_ignore_pointer(label, ignore);
  }
  Status set_position(const std::string &label, double x, double y) override {
    return windows_.set_position(label, x, y);
  }
  Expected<std::optional<Monitor>> current_monitor(const std::string &label) const override {
    return windows_.current_monitor(label);
  }
  Status start_dragging(const std::string &label) override { return windows_.start_dragging(label); }
  Status popup_menu(const std::string &label, const Menu &menu, double x, double y) override {
    return menus_.popup(label, menu, x, y);
  }
  Status set_app_menu(const Menu &menu) override { return menus_.set_app_menu(menu); }
  Status create_status_icon(std::span<const std::uint8_t> rgba, const std::string &tooltip,
                            const Menu &menu) override {
    return status_icon_.create(rgba, tooltip, menu, menus_.choice());
  }
  void set_menu_handler(std::function<void(const std::string &)> handler) override {
    menus_.set_handler(std::move(handler));
  }
  void emit(const std::string &event, const Json &payload) override { emit_to_pages("", event, payload); }
  void emit_to(const std::string &label, const std::string &event, const Json &payload) override {
    emit_to_pages(label, event, payload);
  }
  void emit_to_then(const std::string &label, const std::string &event, const Json &payload,
                    std::function<void()> delivered) override {
    emit_to_pages(label, event, payload, std::move(delivered));
  }
  void emit_text_to_then(const std::string &label, const std::string &event, const JsonText &payload,
                         std::function<void()> delivered) override {
    // The shared text goes to the main thread as it is: no copy before the
    // one into the message for the web process.
    run_on_main([this, label, event, payload, delivered = std::move(delivered)]() mutable {
      windows_.dispatch_event(label, event, payload.text(), std::move(delivered));
    });
  }
  void run_on_main(std::function<void()> task) override { main_queue_.post(std::move(task)); }
  Expected<std::filesystem::path> config_dir() const override { return gtk::config_dir(config_.identifier); }
  Expected<std::filesystem::path> desktop_dir() const override { return gtk::desktop_dir(); }
  std::string app_version() const override { return config_.version; }
  void quit(int status) override {
    // The status is kept even when no loop is running; gtk_main_quit is called only inside one.
    exit_status_ = status;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

private:
  bool close_requested(const std::string &label) {
    // False when no window_event handler is set; otherwise the handler's answer for a
    // CloseRequested event on `label`.
    return handlers_.window_event && handlers_.window_event(*this, {label, WindowEventKind::CloseRequested});
  }
  // An empty label reaches every window.
  void emit_to_pages(const std::string &label, const std::string &event, const Json &payload,
                     std::function<void()> delivered = nullptr) {
    // The payload becomes text on the calling thread, with invalid UTF-8 replaced instead of
    // throwing, so only strings cross to the main thread.
    run_on_main([this, label, event, text = payload.dump(-1, ' ', false, Json::error_handler_t::replace),
                 delivered = std::move(delivered)]() mutable {
      windows_.dispatch_event(label, event, text, std::move(delivered));
    });
  }
  static gboolean on_setup(gpointer self) {
    auto *shell = static_cast<GtkShell *>(self);
    // A failed set-up keeps its reason and ends the loop with status 0; run then returns the
    // reason as an error instead of the status.
    if (Status ready = shell->handlers_.setup(*shell); !ready) {
      shell->setup_failure_ = "set-up failed: " + ready.error();
      shell->quit(0);
    }
    // Removed after its first run, so the set-up happens once.
    return G_SOURCE_REMOVE;
  }
  static gboolean on_unix_signal(gpointer self) {
    static_cast<GtkShell *>(self)->quit(0);
    // Stays installed, so a second signal quits again.
    return G_SOURCE_CONTINUE;
  }

  const BuiltInConfiguration &config_;
  const std::string profile_;
  AppHandlers handlers_;
  gtk::MainQueue main_queue_;
  gtk::CommandChannel channel_;
  gtk::Windows windows_;
  gtk::Menus menus_;
  gtk::StatusIcon status_icon_;
  std::unique_ptr<gtk::TestDoorHost> test_door_;
  int exit_status_ = 0;
  std::optional<std::string> setup_failure_;
};

Status GtkShell::start() {
  // The web context belongs to this identifier and profile, and the page scheme is registered on
  // it before any window is created with it.
  WebKitWebContext *context = gtk::new_profile_web_context(config_.identifier, profile_);
  gtk::register_page_scheme(context, config_);
  // When a window cannot be made, start returns before any signal handler, test door or set-up is
  // installed.
  if (Status created = windows_.create_all(context, channel_); !created) return created;
  g_unix_signal_add(SIGTERM, on_unix_signal, this);
  g_unix_signal_add(SIGINT, on_unix_signal, this);
  // A closed terminal or session ends the program the same clean way.
  g_unix_signal_add(SIGHUP, on_unix_signal, this);
  test_door_ = gtk::open_shell_test_door(windows_, menus_, status_icon_);
  // The set-up runs first thing in the main loop: the web process waits for
  // the loop to hand it its first messages, so the set-up's work (the status
  // icon above all) overlaps its start instead of delaying it, and no page
  // can call a command before the set-up has made the state.
  if (handlers_.setup) g_idle_add_full(G_PRIORITY_DEFAULT, on_setup, this, nullptr);
  return done();
}

} // namespace

Expected<int> run_gtk_shell(const BuiltInConfiguration &config, const std::string &profile,
                            ShellComponents components, AppHandlers handlers) {
  gtk::prepare_display();
  // prepare_display has already put its choices into the environment, because GTK opens its
  // display here.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  gtk::note_missing_compositor();
  auto shell = std::make_unique<GtkShell>(config, profile, components, std::move(handlers));
  // A failed start ends here without entering the loop; the unique_ptr then destroys the shell.
  if (Status started = shell->start(); !started) return fail(started.error());
  Expected<int> status = shell->run();
  // Worker threads may still post to the shell; it lives until the process ends.
  shell.release();
  return status;
}

} // namespace lumoth
