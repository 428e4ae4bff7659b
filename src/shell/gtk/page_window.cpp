/*
 * Creates each configured window's WebKit view, frames it in a toplevel GTK window, and loads its
 * page from the program's own origin. create_page_view comes first, frame_page_window needs the
 * resulting page.view, and load_page follows. Every signal handler holds a pointer to its
 * PageWindow, so that object must stay at one address while the window lives. The last button
 * press is kept for pop-up menus and end_press, and the input shape is reapplied on every map.
 */
#include "shell/gtk/page_window.hpp"

#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/title_bar.hpp"

namespace lumoth::gtk {
namespace {

// Returning TRUE keeps the window open; with no close callback, GTK's default handling destroys
// it.
gboolean on_delete(GtkWidget *, GdkEvent *, gpointer data) {
  auto *window = static_cast<PageWindow *>(data);
  return window->close_requested && window->close_requested(window->label);
}

// Keeps a copy of the latest press, freeing the one before, and returns FALSE so the view still
// handles the press.
gboolean on_button(GtkWidget *, GdkEventButton *event, gpointer data) {
  auto *window = static_cast<PageWindow *>(data);
  if (window->last_button) gdk_event_free(window->last_button);
  window->last_button = gdk_event_copy(reinterpret_cast<GdkEvent *>(event));
  return FALSE;
}

// apply_input_shape does nothing while the window has no GDK window, so the shape is applied again
// once the window is mapped.
void on_map(GtkWidget *, gpointer data) { apply_input_shape(*static_cast<PageWindow *>(data)); }

WebKitSettings *view_settings(WebKitHardwareAccelerationPolicy policy) {
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, policy);
  // Pages get no inspector, and their scripts cannot reach the clipboard.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  return settings;
}

} // namespace

WebKitSettings *new_view_settings() {
  // One settings object given at construction: software rendering keeps the
  // views small.
  return view_settings(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

std::unique_ptr<PageWindow> create_page_view(const WindowDefinition &def, const WindowCommons &commons,
                                             WebKitWebView *related, WebKitUserContentManager *content,
                                             CloseRequest close_requested) {
  auto page = std::make_unique<PageWindow>();
  page->label = def.label;
  page->close_requested = std::move(close_requested);
  // WebKitGTK's unaccelerated backing store blends each repaint over the last
  // frame, so a transparent view keeps stale pixels and animated parts pile
  // up to full opacity (WebKit bug 191577; the cause, bug 319864, is fixed
  // upstream); the accelerated path clears every frame. Only the transparent
  // view pays for it, the others stay unaccelerated.
  WebKitSettings *settings = def.transparent ? view_settings(WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS)
                                             : WEBKIT_SETTINGS(g_object_ref(commons.settings));
  // One web process for all three views: the later ones are related to the first.
  GtkWidget *view =
      related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings,
                                        "user-content-manager", content, nullptr))
              : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", commons.context, "settings",
                                        settings, "user-content-manager", content, nullptr));
  // Settings was either newly made or reffed above, and the caller's reference to `content` is
  // taken over here, so both are released once the view has them.
  g_object_unref(settings);
  g_object_unref(content);
  page->view = WEBKIT_WEB_VIEW(view);
  if (def.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(page->view, &clear);
  }
  return page;
}

void frame_page_window(PageWindow &page, const WindowDefinition &def, const WindowCommons &commons) {
  GtkWidget *view = GTK_WIDGET(page.view);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  page.window = window;
  gtk_window_set_title(GTK_WINDOW(window), def.title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), def.label.c_str());
  gtk_window_set_decorated(GTK_WINDOW(window), def.decorations);
  gtk_window_set_keep_above(GTK_WINDOW(window), def.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), def.skip_taskbar);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), def.skip_taskbar);
  gtk_window_set_focus_on_map(GTK_WINDOW(window), def.focused);
  gtk_window_set_resizable(GTK_WINDOW(window), def.resizable);
  // A resizable window only gets a default size; a fixed one instead has its view sized below, and
  // the window fits around it.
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
  // The application menu lives in the panel's title bar, which has to be in
  // place before the window is realized below.
  if (def.label == "panel") page.menu_button = add_title_bar(GTK_WINDOW(window));
  // commons.icons is null when the icon had the wrong size, and the window then keeps GTK's
  // default icon.
  if (commons.icons) gtk_window_set_icon_list(GTK_WINDOW(window), commons.icons);
  if (def.transparent) {
    GdkScreen *screen = gtk_widget_get_screen(window);
    // Without an RGBA visual the window keeps its default visual and cannot be transparent.
    if (GdkVisual *visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }

  if (!def.resizable) {
    gtk_widget_set_size_request(view, static_cast<int>(def.size.width), static_cast<int>(def.size.height));
  }
  page.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(page.box), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), page.box);
  // The shared group lets the application menu's accelerators work in this window as well.
  gtk_window_add_accel_group(GTK_WINDOW(window), commons.accel_group);

  // Each handler gets &page, which must outlive the window.
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &page);
  g_signal_connect(window, "map", G_CALLBACK(on_map), &page);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), &page);

  gtk_widget_show_all(page.box);
  // Realized even when def.visible is false, so the window already has a GDK window before it is
  // first shown.
  gtk_widget_realize(window);
  if (def.visible) gtk_widget_show(window);
}

void load_page(const PageWindow &page, const WindowDefinition &def) {
  webkit_web_view_load_uri(page.view, (std::string(kPageOrigin) + def.url).c_str());
}

// Replays the last stored press to the view as a release; before any press nothing happens.
void end_press(PageWindow &page) {
  if (!page.last_button) return;
  GdkEvent *release = gdk_event_copy(page.last_button);
  release->type = GDK_BUTTON_RELEASE;
  // As X reports a release: the state still holds the button that comes up.
  const guint button = release->button.button;
  // For example, button 3 sets GDK_BUTTON3_MASK, two steps above GDK_BUTTON1_MASK; buttons above 5
  // have no mask and are left unchanged.
  if (button >= 1 && button <= 5) release->button.state |= GDK_BUTTON1_MASK << (button - 1);
  gtk_widget_event(GTK_WIDGET(page.view), release);
  gdk_event_free(release);
}

Status queue_key_marker(WebKitWebView *view, std::size_t which) {
  // `which` indexes kKeyMarkers, and an unrealized view has no GDK window to send key events from,
  // so both cases fail.
  if (which >= std::size(kKeyMarkers)) return fail("no such marker key");
  GtkWidget *widget = GTK_WIDGET(view);
  GdkWindow *window = gtk_widget_get_window(widget);
  if (!window) return fail("the view is not realized");
  GdkDevice *keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent *event = gdk_event_new(type);
    // The event holds its own reference to the window, which gdk_event_free releases.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = kKeyMarkers[which];
    event->key.state = kKeyMarkerState;
    if (keyboard) gdk_event_set_device(event, keyboard);
    // Straight to the view: the window's accelerators and focus play no part.
    gtk_widget_event(widget, event);
    gdk_event_free(event);
  }
  return done();
}

// An empty input region lets every pointer event pass through the window, while a null region
// makes the whole window take input again.
void apply_input_shape(PageWindow &page) {
  GdkWindow *gdk_window = gtk_widget_get_window(page.window);
  if (!gdk_window) return;
  if (page.ignore_pointer) {
    cairo_region_t *empty = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
  }
}

} // namespace lumoth::gtk
