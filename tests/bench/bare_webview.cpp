// The floor the program is measured against: a bare WebKitGTK program with
// the same three windows (sizes, transparency, visibility), three related
// views sharing one settings object without hardware acceleration, and a
// trivial page. Prints "paint <label> <epoch ms>" when a view's page reports
// its first paint, so the benchmark can compare start times.
//
// With --accelerated-pet the transparent view gets a settings object of its
// own with hardware acceleration ALWAYS, as the program's pet view has (it
// clears stale pixels there), and, without a GPU render node, the same
// software rendering switches the program sets: the floor for that mode.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char *kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>bare</title></head>"
    "<body style='margin:0;font:14px sans-serif'><p>bare page</p><script>"
    "new PerformanceObserver((list) => {"
    "  for (const e of list.getEntries()) {"
    "    window.webkit.messageHandlers.painted.postMessage(performance.timeOrigin + e.startTime);"
    "    return;"
    "  }"
    "}).observe({ type: 'paint', buffered: true });"
    "</script></body></html>";

struct Window {
  const char *label;
  int width, height;
  bool visible, transparent;
};

void on_painted(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer label) {
  JSCValue *value = webkit_javascript_result_get_js_value(result);
  std::printf("paint %s %.1f\n", static_cast<const char *>(label), jsc_value_to_double(value));
  std::fflush(stdout);
}

bool has_gpu_render_node() {
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

WebKitSettings *settings_with(WebKitHardwareAccelerationPolicy policy) {
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, policy);
  return settings;
}

} // namespace

int main(int argc, char **argv) {
  const bool accelerated_pet = argc > 1 && std::strcmp(argv[1], "--accelerated-pet") == 0;
  if (accelerated_pet && !has_gpu_render_node()) {
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    g_setenv("LP_NUM_THREADS", "0", FALSE);
  }
  gtk_init(&argc, &argv);
  WebKitSettings *settings = settings_with(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitSettings *pet_settings = accelerated_pet ? settings_with(WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS)
                                                 : WEBKIT_SETTINGS(g_object_ref(settings));
  const Window windows[] = {
      {"manager", 100, 100, false, false}, {"panel", 570, 770, true, false}, {"pet", 240, 250, true, true}};
  WebKitWebView *first = nullptr;
  for (const Window &w : windows) {
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), w.label);
    gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
    if (w.transparent) {
      if (GdkVisual *visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, visual);
      gtk_widget_set_app_paintable(window, TRUE);
      gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
      gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    }
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "painted");
    g_signal_connect(content, "script-message-received::painted", G_CALLBACK(on_painted),
                     const_cast<char *>(w.label));
    WebKitSettings *own = w.transparent ? pet_settings : settings;
    GtkWidget *view = first ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "settings",
                                                      own, "user-content-manager", content, nullptr))
                            : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", own,
                                                      "user-content-manager", content, nullptr));
    g_object_unref(content);
    if (!first) first = WEBKIT_WEB_VIEW(view);
    if (w.transparent) {
      GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    gtk_widget_realize(window);
    if (w.visible) gtk_widget_show(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  }
  g_signal_connect(gtk_widget_get_toplevel(GTK_WIDGET(first)), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_main();
  return 0;
}
