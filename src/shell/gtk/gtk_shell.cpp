#include "shell/gtk/gtk_shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <csignal>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/update/process_control.hpp"
#include "core/update/update_service.hpp"
#include "shell/gtk/menu_builder.hpp"
#include "shell/gtk/test_door.hpp"

namespace lumoth {
extern const std::string_view kBridgeScript;

namespace {

namespace fs = std::filesystem;

constexpr const char *kChannel = "lumoth";
constexpr const char *kOrigin = "lumoth://localhost/";

std::string dump(const Json &value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

struct Slot {
  std::string label;
  GtkWidget *window = nullptr;
  GtkWidget *box = nullptr;
  WebKitWebView *view = nullptr;
  bool ignore_pointer = false;
  GdkEvent *last_button = nullptr; // for dragging and popups started from the page
  class GtkShell *shell = nullptr;
};

class GtkShell final : public Shell, public gtk::TestDoorHost {
public:
  GtkShell(const BuiltInConfiguration &config, ShellComponents components, AppHandlers handlers)
      : config_(config), components_(components), handlers_(std::move(handlers)),
        main_thread_(std::this_thread::get_id()) {
    menu_choice_ = [this](const std::string &id) {
      if (id.starts_with(kShellEditPrefix)) return edit(id.substr(kShellEditPrefix.size()));
      if (menu_handler_) menu_handler_(id);
    };
  }

  Status start();
  int run() {
    gtk_main();
    return exit_status_;
  }

  // Shell
  bool has_window(const std::string &label) const override { return find(label) != nullptr; }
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
  void set_menu_handler(std::function<void(const std::string &)> handler) override {
    menu_handler_ = std::move(handler);
  }
  void emit(const std::string &event, const Json &payload) override { emit_script("", event, payload); }
  void emit_to(const std::string &label, const std::string &event, const Json &payload) override {
    emit_script(label, event, payload);
  }
  void emit_to_then(const std::string &label, const std::string &event, const Json &payload,
                    std::function<void()> delivered) override {
    emit_script(label, event, payload, std::move(delivered));
  }
  void run_on_main(std::function<void()> task) override;
  Expected<fs::path> config_dir() const override;
  Expected<fs::path> desktop_dir() const override;
  std::string app_version() const override { return config_.version; }
  void quit(int status) override {
    exit_status_ = status;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  void handle_message(Slot &slot, JSCValue *value, WebKitScriptMessageReply *reply) {
    on_message(slot, value, reply);
  }
  gboolean handle_close_request(Slot &slot) {
    return handlers_.window_event &&
           handlers_.window_event(*this, {slot.label, WindowEventKind::CloseRequested});
  }

  // TestDoorHost
  Json describe_windows() const override;
  Json describe_menus() const override;
  void choose_menu(const std::string &id) override { menu_choice_(id); }
  void evaluate(const std::string &label, const std::string &body,
                std::function<void(Expected<Json>)> done) override;

private:
  // The standard editing entries act on the page of the focused window.
  void edit(const std::string &action) {
    static const std::map<std::string, const char *> kCommands = {
        {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
        {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
        {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL}};
    auto command = kCommands.find(action);
    if (command == kCommands.end()) return;
    for (const auto &slot : slots_) {
      if (gtk_window_is_active(GTK_WINDOW(slot->window))) {
        webkit_web_view_execute_editing_command(slot->view, command->second);
      }
    }
  }
  Slot *find(const std::string &label) const;
  Status create_window(const WindowDefinition &def, WebKitWebView *related);
  void emit_script(const std::string &label, const std::string &event, const Json &payload,
                   std::function<void()> delivered = nullptr);
  void on_message(Slot &slot, JSCValue *value, WebKitScriptMessageReply *reply);
  Expected<Json> builtin(Slot &slot, const std::string &cmd, const Json &args);
  static gboolean drain(gpointer self);
  static void serve(WebKitURISchemeRequest *request, gpointer self);

  const BuiltInConfiguration &config_;
  ShellComponents components_;
  AppHandlers handlers_;
  std::thread::id main_thread_;
  WebKitWebContext *context_ = nullptr;
  WebKitSettings *settings_ = nullptr;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::function<void(const std::string &)> menu_handler_;
  gtk::MenuChoice menu_choice_;
  GtkAccelGroup *accel_group_ = nullptr;
  GtkWidget *menu_bar_ = nullptr;
  GtkWidget *popup_ = nullptr;
  GtkWidget *status_menu_widget_ = nullptr;
  AppIndicator *indicator_ = nullptr;
  Menu app_menu_, status_menu_;
  int exit_status_ = 0;

  std::mutex queue_mutex_; // guards queue_ and drain_scheduled_
  std::deque<std::function<void()>> queue_;
  bool drain_scheduled_ = false;
};

Slot *GtkShell::find(const std::string &label) const {
  for (const auto &slot : slots_) {
    if (slot->label == label) return slot.get();
  }
  return nullptr;
}

Status not_found(const std::string &label) { return fail("window not found: " + label); }

// --- page files ------------------------------------------------------------

void GtkShell::serve(WebKitURISchemeRequest *request, gpointer self_ptr) {
  auto *self = static_cast<GtkShell *>(self_ptr);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> content = self->config_.page_files.read(path);
  GBytes *bytes = content ? g_bytes_new(content->data(), content->size()) : g_bytes_new(nullptr, 0);
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (content) {
    const std::string type(content_type(path));
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (type.starts_with("text/html")) {
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  self->config_.content_security_policy.c_str());
    }
  } else {
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
  }
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers); // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// --- the command channel ---------------------------------------------------

// Answers a page's call once; a reply dropped unanswered still settles the
// page's promise so that nothing waits forever.
class PendingReply {
public:
  PendingReply(WebKitScriptMessageReply *reply, JSCContext *context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (reply_) finish(fail("command was dropped"));
  }
  void finish(const Expected<Json> &result) {
    if (!reply_) return;
    if (result) {
      const std::string text = dump(*result);
      JSCValue *value = jsc_value_new_from_json(context_, text.c_str());
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
    }
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
    reply_ = nullptr;
  }

private:
  WebKitScriptMessageReply *reply_;
  JSCContext *context_;
};

void GtkShell::on_message(Slot &slot, JSCValue *value, WebKitScriptMessageReply *reply) {
  char *text = jsc_value_to_json(value, 0);
  Json message = text ? Json::parse(text, nullptr, false) : Json();
  g_free(text);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!message.is_object() || !message["cmd"].is_string()) {
    pending->finish(fail("invalid command message"));
    return;
  }
  // Arguments that are not an object count as an object without keys, so
  // that the command's own argument errors apply.
  if (!message["args"].is_object()) message["args"] = Json::object();
  const std::string kind = message.value("kind", "");
  const std::string cmd = message["cmd"];
  Reply answer = [this, pending](Expected<Json> result) {
    run_on_main([pending, result = std::move(result)] { pending->finish(result); });
  };
  if (kind == "builtin") {
    // The update commands answer later; their progress goes to the caller only.
    if (components_.updates && UpdateService::handles(cmd) && command_allowed(config_, cmd, slot.label)) {
      components_.updates->call(
          cmd, message["args"],
          [this, label = slot.label](const Json &event) { emit_to(label, kUpdateProgressEvent, event); },
          std::move(answer));
      return;
    }
    pending->finish(builtin(slot, cmd, message["args"]));
    return;
  }
  if (kind != "invoke" || !handlers_.dispatch) {
    pending->finish(fail("invalid command message"));
    return;
  }
  handlers_.dispatch(*this, CommandCall{slot.label, cmd, std::move(message["args"])}, std::move(answer));
}

Expected<Json> GtkShell::builtin(Slot &slot, const std::string &cmd, const Json &args) {
  if (!command_allowed(config_, cmd, slot.label)) {
    return fail(cmd + " not allowed on window " + slot.label);
  }
  if (cmd == "event_listen" || cmd == "event_unlisten") return Json(nullptr);
  if (cmd == "event_emit" || cmd == "event_emit_to") {
    if (!args.contains("event") || !args["event"].is_string()) return fail("missing event name");
    const Json payload = args.value("payload", Json(nullptr));
    if (cmd == "event_emit")
      emit(args["event"], payload);
    else if (args.contains("label") && args["label"].is_string())
      emit_to(args["label"], args["event"], payload);
    else
      return fail("missing window label");
    return Json(nullptr);
  }
  if (cmd == "window_start_dragging") {
    Status started = start_dragging(slot.label);
    return started ? Expected<Json>(Json(nullptr)) : Expected<Json>(fail(started.error()));
  }
  if (cmd == "app_version") return Json(config_.version);
  if (cmd == "process_restart" && components_.process) {
    // The relaunch itself happens once the event loop has ended.
    components_.process->request_restart();
    quit(0);
    return Json(nullptr);
  }
  return fail(cmd + " is not available");
}

gboolean on_script_message_with_reply(WebKitUserContentManager *, JSCValue *value,
                                      WebKitScriptMessageReply *reply, gpointer data);

// --- windows ---------------------------------------------------------------

gboolean on_delete(GtkWidget *, GdkEvent *, gpointer data);
gboolean on_button(GtkWidget *, GdkEventButton *event, gpointer data) {
  auto *slot = static_cast<Slot *>(data);
  if (slot->last_button) gdk_event_free(slot->last_button);
  slot->last_button = gdk_event_copy(reinterpret_cast<GdkEvent *>(event));
  return FALSE;
}

void apply_input_shape(Slot &slot) {
  GdkWindow *gdk_window = gtk_widget_get_window(slot.window);
  if (!gdk_window) return;
  if (slot.ignore_pointer) {
    cairo_region_t *empty = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
  }
}

void on_map(GtkWidget *, gpointer data) { apply_input_shape(*static_cast<Slot *>(data)); }

GdkPixbuf *icon_pixbuf(std::span<const std::uint8_t> rgba) {
  if (rgba.size() != static_cast<std::size_t>(kIconSize) * kIconSize * 4) return nullptr;
  GBytes *bytes = g_bytes_new_static(rgba.data(), rgba.size());
  GdkPixbuf *pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize, kIconSize * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

Status GtkShell::create_window(const WindowDefinition &def, WebKitWebView *related) {
  auto slot = std::make_unique<Slot>();
  slot->label = def.label;
  slot->shell = this;
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  slot->window = window;
  gtk_window_set_title(GTK_WINDOW(window), def.title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), def.label.c_str());
  gtk_window_set_decorated(GTK_WINDOW(window), def.decorations);
  gtk_window_set_keep_above(GTK_WINDOW(window), def.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), def.skip_taskbar);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), def.skip_taskbar);
  gtk_window_set_focus_on_map(GTK_WINDOW(window), def.focused);
  gtk_window_set_resizable(GTK_WINDOW(window), def.resizable);
  if (def.resizable) {
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(def.size.width),
                                static_cast<int>(def.size.height));
  }
  if (def.min_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(def.min_size->width);
    hints.min_height = static_cast<int>(def.min_size->height);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (GdkPixbuf *icon = icon_pixbuf(config_.default_icon_rgba)) {
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
  }
  if (def.transparent) {
    GdkScreen *screen = gtk_widget_get_screen(window);
    if (GdkVisual *visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  const std::string bridge(kBridgeScript);
  WebKitUserScript *script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kChannel).c_str(),
                   G_CALLBACK(on_script_message_with_reply), slot.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);

  // One web process for all three views: the later ones are related to the first.
  GtkWidget *view = related
                        ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                  settings_, "user-content-manager", content, nullptr))
                        : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings",
                                                  settings_, "user-content-manager", content, nullptr));
  g_object_unref(content);
  slot->view = WEBKIT_WEB_VIEW(view);
  if (def.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(slot->view, &clear);
  }
  if (!def.resizable) {
    gtk_widget_set_size_request(view, static_cast<int>(def.size.width), static_cast<int>(def.size.height));
  }
  slot->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(slot->box), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), slot->box);
  gtk_window_add_accel_group(GTK_WINDOW(window), accel_group_);

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), slot.get());
  g_signal_connect(window, "map", G_CALLBACK(on_map), slot.get());
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), slot.get());

  gtk_widget_show_all(slot->box);
  gtk_widget_realize(window);
  if (def.visible) gtk_widget_show(window);
  webkit_web_view_load_uri(slot->view, (std::string(kOrigin) + def.url).c_str());
  slots_.push_back(std::move(slot));
  return done();
}

gboolean on_delete(GtkWidget *, GdkEvent *, gpointer data) {
  auto *slot = static_cast<Slot *>(data);
  return slot->shell->handle_close_request(*slot);
}

Status GtkShell::show_window(const std::string &label) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  gtk_widget_show(slot->window);
  return done();
}

Status GtkShell::hide_window(const std::string &label) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  gtk_widget_hide(slot->window);
  return done();
}

Status GtkShell::focus_window(const std::string &label) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  gtk_window_present(GTK_WINDOW(slot->window));
  return done();
}

Expected<bool> GtkShell::is_visible(const std::string &label) const {
  Slot *slot = find(label);
  if (!slot) return fail("window not found: " + label);
  return static_cast<bool>(gtk_widget_get_visible(slot->window));
}

Status GtkShell::set_focusable(const std::string &label, bool focusable) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  gtk_window_set_accept_focus(GTK_WINDOW(slot->window), focusable);
  gtk_window_set_focus_on_map(GTK_WINDOW(slot->window), focusable);
  return done();
}

Status GtkShell::set_ignore_pointer(const std::string &label, bool ignore) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  slot->ignore_pointer = ignore;
  apply_input_shape(*slot);
  return done();
}

Status GtkShell::set_position(const std::string &label, double x, double y) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  if (!std::isfinite(x) || !std::isfinite(y)) return fail("position is not finite");
  // GTK 3 places windows in whole logical pixels.
  gtk_window_move(GTK_WINDOW(slot->window), static_cast<int>(std::lround(x)),
                  static_cast<int>(std::lround(y)));
  return done();
}

Expected<std::optional<Monitor>> GtkShell::current_monitor(const std::string &label) const {
  Slot *slot = find(label);
  if (!slot) return fail("window not found: " + label);
  GdkWindow *gdk_window = gtk_widget_get_window(slot->window);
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

Status GtkShell::start_dragging(const std::string &label) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  if (!slot->last_button) return fail("no pointer press to drag from");
  const GdkEventButton &press = slot->last_button->button;
  gtk_window_begin_move_drag(GTK_WINDOW(slot->window), static_cast<int>(press.button),
                             static_cast<int>(press.x_root), static_cast<int>(press.y_root), press.time);
  return done();
}

Status GtkShell::popup_menu(const std::string &label, const Menu &menu, double x, double y) {
  Slot *slot = find(label);
  if (!slot) return not_found(label);
  if (popup_) gtk_widget_destroy(popup_);
  popup_ = gtk::build_menu(menu, &menu_choice_, nullptr);
  gtk_menu_attach_to_widget(GTK_MENU(popup_), GTK_WIDGET(slot->view), nullptr);
  GdkRectangle rect{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(popup_), gtk_widget_get_window(GTK_WIDGET(slot->view)), &rect,
                         GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, slot->last_button);
  return done();
}

Status GtkShell::set_app_menu(const Menu &menu) {
  // Linux has no global application menu: it stands as a menu bar at the top
  // of the panel window, and its accelerators work in every window.
  Slot *panel = find("panel");
  if (!panel) return fail("no window for the application menu");
  if (menu_bar_) gtk_widget_destroy(menu_bar_);
  menu_bar_ = gtk::build_menu_bar(menu, &menu_choice_, accel_group_);
  gtk_box_pack_start(GTK_BOX(panel->box), menu_bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(menu_bar_);
  app_menu_ = menu;
  return done();
}

Status GtkShell::create_status_icon(std::span<const std::uint8_t> rgba, const std::string &tooltip,
                                    const Menu &menu) {
  GdkPixbuf *pixbuf = icon_pixbuf(rgba);
  if (!pixbuf) return fail("status icon needs 512×512 RGBA pixels");
  // AppIndicator takes a file, not pixels.
  const char *runtime = g_get_user_runtime_dir();
  fs::path folder = fs::path(runtime ? runtime : g_get_tmp_dir()) / config_.identifier;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path file = folder / "status-icon.png";
  GError *error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error ? error->message : "cannot write the status icon";
    if (error) g_error_free(error);
    return fail(message);
  }
  if (!status_menu_widget_) status_menu_widget_ = gtk::build_menu(menu, &menu_choice_, nullptr);
  if (!indicator_) {
    indicator_ = app_indicator_new(config_.identifier.c_str(), file.c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  }
  app_indicator_set_title(indicator_, tooltip.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(status_menu_widget_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  status_menu_ = menu;
  return done();
}

// --- events and the main-thread queue --------------------------------------

namespace {

// One fixed function body for every event: the event and its payload go
// in as arguments, so the page does not compile a new script per event.
constexpr const char *kDispatchBody =
    "const lumoth = window.__LUMOTH_INTERNALS__; if (lumoth) lumoth._dispatch(event, JSON.parse(payload));";

// `delivered` runs once every target page has run the dispatch (or failed
// to): WebKit answers on the main thread, after the web process, so
// a producer that paces itself by it never outruns the page.
struct Delivery {
  std::function<void()> delivered;
  int waiting = 1;
  void finish_one() {
    if (--waiting > 0) return;
    if (delivered) delivered();
    delete this;
  }
};

void on_script_done(GObject *view, GAsyncResult *result, gpointer data) {
  if (JSCValue *value =
          webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  static_cast<Delivery *>(data)->finish_one();
}

} // namespace

void GtkShell::emit_script(const std::string &label, const std::string &event, const Json &payload,
                           std::function<void()> delivered) {
  run_on_main([this, label, event, text = dump(payload), delivered = std::move(delivered)]() mutable {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(text.c_str()));
    GVariant *arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
    auto *delivery = new Delivery{std::move(delivered)};
    for (const auto &slot : slots_) {
      if (!label.empty() && slot->label != label) continue;
      ++delivery->waiting;
      webkit_web_view_call_async_javascript_function(slot->view, kDispatchBody, -1, arguments, nullptr,
                                                     nullptr, nullptr, on_script_done, delivery);
    }
    g_variant_unref(arguments);
    delivery->finish_one();
  });
}

void GtkShell::run_on_main(std::function<void()> task) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(task));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::drain, this, nullptr);
  }
}

gboolean GtkShell::drain(gpointer self_ptr) {
  auto *self = static_cast<GtkShell *>(self_ptr);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(self->queue_mutex_);
    tasks.swap(self->queue_);
    self->drain_scheduled_ = false;
  }
  for (auto &task : tasks)
    task();
  return G_SOURCE_REMOVE;
}

// --- paths -----------------------------------------------------------------

Expected<fs::path> GtkShell::config_dir() const {
  const char *base = g_get_user_config_dir(); // $XDG_CONFIG_HOME or ~/.config
  if (!base || !*base) return fail("no configuration folder");
  return fs::path(base) / config_.identifier;
}

Expected<fs::path> GtkShell::desktop_dir() const {
  if (const char *desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP); desktop && *desktop) {
    return fs::path(desktop);
  }
  const char *home = g_get_home_dir();
  if (!home || !*home) return fail("no desktop folder");
  return fs::path(home) / "Desktop";
}

// --- test door -------------------------------------------------------------

Json menu_json(const Menu &menu) {
  Json out = Json::array();
  for (const MenuEntry &entry : menu) {
    static constexpr const char *kinds[] = {"item", "check", "separator", "submenu"};
    Json row{{"kind", kinds[static_cast<int>(entry.kind)]},
             {"id", entry.id},
             {"text", entry.text},
             {"accelerator", entry.accelerator},
             {"enabled", entry.enabled},
             {"checked", entry.checked}};
    if (entry.kind == MenuEntry::Kind::Submenu) row["children"] = menu_json(entry.children);
    out.push_back(std::move(row));
  }
  return out;
}

Json GtkShell::describe_windows() const {
  Json out = Json::array();
  for (const auto &slot : slots_) {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(slot->window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(slot->window), &width, &height);
    out.push_back({{"label", slot->label},
                   {"title", gtk_window_get_title(GTK_WINDOW(slot->window))},
                   {"visible", static_cast<bool>(gtk_widget_get_visible(slot->window))},
                   {"mapped", static_cast<bool>(gtk_widget_get_mapped(slot->window))},
                   {"x", x},
                   {"y", y},
                   {"width", width},
                   {"height", height},
                   {"acceptFocus", static_cast<bool>(gtk_window_get_accept_focus(GTK_WINDOW(slot->window)))},
                   {"ignorePointer", slot->ignore_pointer},
                   {"uri", webkit_web_view_get_uri(slot->view) ? webkit_web_view_get_uri(slot->view) : ""}});
  }
  return out;
}

Json GtkShell::describe_menus() const {
  return {{"app", menu_json(app_menu_)},
          {"status", menu_json(status_menu_)},
          {"statusIcon", indicator_ != nullptr},
          {"statusTitle",
           indicator_ && app_indicator_get_title(indicator_) ? app_indicator_get_title(indicator_) : ""}};
}

struct EvalRequest {
  std::function<void(Expected<Json>)> done;
};

void on_evaluated(GObject *source, GAsyncResult *res, gpointer data) {
  std::unique_ptr<EvalRequest> request(static_cast<EvalRequest *>(data));
  GError *error = nullptr;
  JSCValue *value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
  if (!value) {
    request->done(fail(error ? error->message : "evaluation failed"));
    if (error) g_error_free(error);
    return;
  }
  Json result(nullptr);
  if (!jsc_value_is_undefined(value)) {
    char *text = jsc_value_to_json(value, 0);
    if (text) result = Json::parse(text, nullptr, false);
    g_free(text);
  }
  g_object_unref(value);
  request->done(result);
}

void GtkShell::evaluate(const std::string &label, const std::string &body,
                        std::function<void(Expected<Json>)> done) {
  Slot *slot = find(label);
  if (!slot) return done(fail("window not found: " + label));
  webkit_web_view_call_async_javascript_function(slot->view, body.c_str(), static_cast<gssize>(body.size()),
                                                 nullptr, nullptr, nullptr, nullptr, on_evaluated,
                                                 new EvalRequest{std::move(done)});
}

// --- start -----------------------------------------------------------------

gboolean on_unix_signal(gpointer data) {
  static_cast<GtkShell *>(data)->quit(0);
  return G_SOURCE_CONTINUE;
}

Status GtkShell::start() {
  context_ = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context_, kPageScheme, &GtkShell::serve, this, nullptr);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  // One settings object given at construction: software rendering keeps the
  // three views small.
  settings_ = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings_, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings_, FALSE);
  accel_group_ = gtk_accel_group_new();

  WebKitWebView *first = nullptr;
  for (const WindowDefinition &def : config_.windows) {
    if (Status created = create_window(def, first); !created) return created;
    if (!first) first = slots_.front()->view;
  }
  g_unix_signal_add(SIGTERM, on_unix_signal, this);
  g_unix_signal_add(SIGINT, on_unix_signal, this);
  gtk::open_test_door(*this);
  if (handlers_.setup) {
    if (Status ready = handlers_.setup(*this); !ready) return fail("set-up failed: " + ready.error());
  }
  return done();
}

gboolean on_script_message_with_reply(WebKitUserContentManager *, JSCValue *value,
                                      WebKitScriptMessageReply *reply, gpointer data) {
  auto *slot = static_cast<Slot *>(data);
  slot->shell->handle_message(*slot, value, reply);
  return TRUE;
}

} // namespace

Expected<int> run_gtk_shell(const BuiltInConfiguration &config, ShellComponents components,
                            AppHandlers handlers) {
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  auto shell = std::make_unique<GtkShell>(config, components, std::move(handlers));
  if (Status started = shell->start(); !started) return fail(started.error());
  int status = shell->run();
  // Worker threads may still post to the shell; it lives until the process ends.
  shell.release();
  return status;
}

} // namespace lumoth
