/*
 * Implements the test door's host over the shell's windows, menus and status icon. Queries become
 * JSON pictures of GTK and WebKit state, while evaluate and snapshot start WebKit async calls
 * whose finish callbacks answer through the caller's `done`. Each async call carries `done` in a
 * heap request that its callback takes back with unique_ptr, so the request is freed on every
 * path. Without LUMOTH_TEST_DOOR only a stub remains, and it returns null.
 */
#include "shell/gtk/test_door_host.hpp"

#ifdef LUMOTH_TEST_DOOR

namespace lumoth::gtk {
namespace {

// Each entry becomes an object with all six fields whatever its kind. Only submenus gain
// `children`, built by recursion, so nested menus give nested arrays.
Json menu_json(const Menu &menu) {
  Json out = Json::array();
  for (const MenuEntry &entry : menu) {
    // The kind's name is taken from this table by the enum's integer value.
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

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
// The tray icon as the X server knows it: its window is what the tray docks.
Json tray_json(GtkStatusIcon *tray) {
  // No tray icon answers JSON null, so the caller can tell it apart from one that is hidden.
  if (!tray) return nullptr;
  // The tooltip comes back newly allocated and is freed once it has been copied into the JSON.
  gchar *tooltip = gtk_status_icon_get_tooltip_text(tray);
  Json out{{"visible", static_cast<bool>(gtk_status_icon_get_visible(tray))},
           {"embedded", static_cast<bool>(gtk_status_icon_is_embedded(tray))},
           {"window", static_cast<std::uint64_t>(gtk_status_icon_get_x11_window_id(tray))},
           {"tooltip", tooltip ? tooltip : ""}};
  g_free(tooltip);
  return out;
}
G_GNUC_END_IGNORE_DEPRECATIONS

struct EvalRequest {
  std::function<void(Expected<Json>)> done;
};

void on_evaluated(GObject *source, GAsyncResult *res, gpointer data) {
  std::unique_ptr<EvalRequest> request(static_cast<EvalRequest *>(data));
  GError *error = nullptr;
  // The body runs as an async function; its promise is awaited before this finishes.
  JSCValue *value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
  if (!value) {
    // Without a GError the failure still answers with a fixed message.
    request->done(fail(error ? error->message : "evaluation failed"));
    if (error) g_error_free(error);
    return;
  }
  Json result(nullptr);
  // Undefined, for example from a body without return, answers null. Any other value travels as
  // JSON text and is parsed again here, and if no text comes back the answer stays null.
  if (!jsc_value_is_undefined(value)) {
    char *text = jsc_value_to_json(value, 0);
    if (text) result = Json::parse(text, nullptr, false);
    g_free(text);
  }
  g_object_unref(value);
  request->done(result);
}

struct SnapshotRequest {
  std::string png;
  std::function<void(Expected<Json>)> done;
};

void on_snapshot(GObject *source, GAsyncResult *res, gpointer data) {
  std::unique_ptr<SnapshotRequest> request(static_cast<SnapshotRequest *>(data));
  GError *error = nullptr;
  cairo_surface_t *surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), res, &error);
  if (!surface) {
    request->done(fail(error ? error->message : "snapshot failed"));
    if (error) g_error_free(error);
    return;
  }
  // The size is read before the surface is destroyed, and the PNG write result is kept for the
  // check below.
  const cairo_status_t written = cairo_surface_write_to_png(surface, request->png.c_str());
  // The answer looks like {"width":800,"height":600}.
  Json size{{"width", cairo_image_surface_get_width(surface)},
            {"height", cairo_image_surface_get_height(surface)}};
  cairo_surface_destroy(surface);
  // The write error is reported with cairo's own status text.
  if (written != CAIRO_STATUS_SUCCESS) return request->done(fail(cairo_status_to_string(written)));
  request->done(size);
}

// Holds only references, so every query reads the shell's live state.
class ShellTestDoorHost final : public TestDoorHost {
public:
  ShellTestDoorHost(const Windows &windows, Menus &menus, const StatusIcon &status_icon)
      : windows_(windows), menus_(menus), status_icon_(status_icon) {}

  Json describe_windows() const override {
    Json out = Json::array();
    // Windows are listed in the order that Windows::all gives.
    for (const auto &page : windows_.all()) {
      GtkWindow *window = GTK_WINDOW(page->window);
      // The position and size are as GTK reports them, in logical pixels.
      int x = 0, y = 0, width = 0, height = 0;
      gtk_window_get_position(window, &x, &y);
      gtk_window_get_size(window, &width, &height);
      // A view that has loaded nothing has no URI, which reads as an empty string.
      const char *uri = webkit_web_view_get_uri(page->view);
      out.push_back({{"label", page->label},
                     {"title", gtk_window_get_title(window)},
                     {"visible", static_cast<bool>(gtk_widget_get_visible(page->window))},
                     {"mapped", static_cast<bool>(gtk_widget_get_mapped(page->window))},
                     {"active", static_cast<bool>(gtk_window_is_active(window))},
                     {"x", x},
                     {"y", y},
                     {"width", width},
                     {"height", height},
                     {"acceptFocus", static_cast<bool>(gtk_window_get_accept_focus(window))},
                     {"ignorePointer", page->ignore_pointer},
                     {"uri", uri ? uri : ""}});
    }
    return out;
  }

  Json describe_menus() const override {
    Json button(nullptr);
    // Only the window labelled panel is looked up. Without it, or without its menu button,
    // appMenuButton is null.
    const PageWindow *panel = windows_.find("panel");
    if (panel && panel->menu_button) {
      int x = 0, y = 0;
      // Translating the button's origin gives its top-left corner inside the panel window.
      gtk_widget_translate_coordinates(panel->menu_button, panel->window, 0, 0, &x, &y);
      button = {{"x", x},
                {"y", y},
                {"width", gtk_widget_get_allocated_width(panel->menu_button)},
                {"height", gtk_widget_get_allocated_height(panel->menu_button)}};
    }
    GtkWidget *app_menu = menus_.app_menu_widget();
    return {
        {"app", menu_json(menus_.app_menu())},
        {"appMenuButton", button},
        {"appMenuShown", app_menu && gtk_widget_get_mapped(app_menu)},
        {"status", menu_json(status_icon_.menu())},
        {"statusIcon", status_icon_.exists()},
        {"statusTitle", status_icon_.title()},
        {"statusIconName", status_icon_.icon_name()},
        {"trayIcon", tray_json(status_icon_.tray_icon())},
        {"statusMenuShown", status_icon_.menu_widget() && gtk_widget_get_mapped(status_icon_.menu_widget())}};
  }

  void choose_menu(const std::string &id) override { menus_.choose(id); }

  Json opened_links() const override { return windows_.links().recorded(); }

  void evaluate(const std::string &label, const std::string &body,
                std::function<void(Expected<Json>)> done) override {
    PageWindow *page = windows_.find(label);
    // An unknown label is answered at once, before any WebKit call.
    if (!page) return done(window_not_found(label));
    // The body's length is passed explicitly. The nulls leave out arguments, world and source URI.
    webkit_web_view_call_async_javascript_function(page->view, body.c_str(), static_cast<gssize>(body.size()),
                                                   nullptr, nullptr, nullptr, nullptr, on_evaluated,
                                                   new EvalRequest{std::move(done)});
  }

  void snapshot(const std::string &label, const std::string &png,
                std::function<void(Expected<Json>)> done) override {
    PageWindow *page = windows_.find(label);
    if (!page) return done(window_not_found(label));
    // Only the visible region is captured, over a transparent background.
    webkit_web_view_get_snapshot(page->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr, on_snapshot,
                                 new SnapshotRequest{png, std::move(done)});
  }

private:
  const Windows &windows_;
  Menus &menus_;
  const StatusIcon &status_icon_;
};

} // namespace

std::unique_ptr<TestDoorHost> open_shell_test_door(const Windows &windows, Menus &menus,
                                                   const StatusIcon &status_icon) {
  // The host is made before the door opens, since the door keeps its address. The caller must keep
  // the returned host alive.
  auto host = std::make_unique<ShellTestDoorHost>(windows, menus, status_icon);
  open_test_door(*host);
  return host;
}

} // namespace lumoth::gtk

#else

namespace lumoth::gtk {
// Builds without the door give no host, and callers must accept null.
std::unique_ptr<TestDoorHost> open_shell_test_door(const Windows &, Menus &, const StatusIcon &) {
  return nullptr;
}
} // namespace lumoth::gtk

#endif
