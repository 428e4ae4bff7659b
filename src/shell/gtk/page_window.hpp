#pragma once
// One window of the program: a GTK window holding the web view of one page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "core/config.hpp"
#include "core/expected.hpp"
#include "core/marker_keys.hpp"

namespace lumoth::gtk {

// Returns true to keep the window open.
using CloseRequest = std::function<bool(const std::string &label)>;

struct PageWindow {
  std::string label;
  GtkWidget *window = nullptr;
  GtkWidget *box = nullptr;         // holds the view
  GtkWidget *menu_button = nullptr; // the panel's title bar button for the application menu
  WebKitWebView *view = nullptr;
  bool ignore_pointer = false;
  GdkEvent *last_button = nullptr; // for dragging and popups started from the page
  CloseRequest close_requested;
};

// What all windows share.
struct WindowCommons {
  WebKitWebContext *context = nullptr; // the first view's; later ones join its web process
  WebKitSettings *settings = nullptr;
  GtkAccelGroup *accel_group = nullptr;
  GList *icons = nullptr; // the window icon at a few sizes, owned here
};

// The settings every view is built with.
WebKitSettings *new_view_settings();

// Builds the view of window `def`; its page loads with load_page, and
// frame_page_window puts it into its window. `related`, when given, is a view
// whose web process the new view shares. Takes over the caller's reference to
// `content`.
std::unique_ptr<PageWindow> create_page_view(const WindowDefinition &def, const WindowCommons &commons,
                                             WebKitWebView *related, WebKitUserContentManager *content,
                                             CloseRequest close_requested);

// Builds the GTK window of `def` around the page's view, realized, and shown
// when `def` says so.
void frame_page_window(PageWindow &page, const WindowDefinition &def, const WindowCommons &commons);

// Starts loading the page of window `def` into its view.
void load_page(const PageWindow &page, const WindowDefinition &def);

// Tells the view that the press it saw last has ended. Once the window
// manager has taken over a move, it holds the pointer until the button comes
// up and the view never sees that release; WebKit would then take the button
// for still pressed and turn the next press into a mere move.
void end_press(PageWindow &page);

// WebKitGTK hands a view's key presses and its pointer presses to the page in
// two queues of their own, each waiting for the page to take the one before:
// a click made right after typing can reach the page before the last keys.
// This gives the view a press and release of marker key `which` (of
// kMarkerKeys) behind every key it has been given, so that the page knows
// every earlier key has reached it once the marker does. GTK has handed over
// every key that came before the click the page answers, since it takes X
// events in order. The markers are F13 to F20 with Control, Alt and Shift
// held: keys WebKit names, pressed so by no one.
inline constexpr guint kKeyMarkers[] = {GDK_KEY_F13, GDK_KEY_F14, GDK_KEY_F15, GDK_KEY_F16,
                                        GDK_KEY_F17, GDK_KEY_F18, GDK_KEY_F19, GDK_KEY_F20};
static_assert(std::size(kKeyMarkers) == kMarkerKeys.size());
inline constexpr GdkModifierType kKeyMarkerState =
    static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK);
Status queue_key_marker(WebKitWebView *view, std::size_t which);

// Lets pointer input through the window, or not, as `page.ignore_pointer` says.
void apply_input_shape(PageWindow &page);

} // namespace lumoth::gtk
