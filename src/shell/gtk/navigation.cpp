#include "shell/gtk/navigation.hpp"

#include <cstdlib>

#include "core/page_address.hpp"

namespace lumoth::gtk {
namespace {

struct Guard {
  PageWindow *page;
  LinkOpener *links;
};

#ifdef LUMOTH_TEST_DOOR
// Lets an end-to-end test put a page of another origin into a view, so that
// the bridge's own refusal can be seen without the navigation guard.
bool views_may_leave() { return std::getenv("LUMOTH_TEST_UNGUARDED_NAVIGATION") != nullptr; }
#else
bool views_may_leave() { return false; }
#endif

gboolean on_decide_policy(WebKitWebView *, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto *guard = static_cast<Guard *>(data);
  WebKitNavigationAction *action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_page_address(target) || views_may_leave())) {
    return FALSE; // WebKit's default: go ahead
  }
  // Only a link that the user followed reaches the browser: not a script on
  // its own, not a dropped address.
  const bool followed =
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (is_browser_link(target) && followed && webkit_navigation_action_is_user_gesture(action)) {
    guard->links->open(GTK_WINDOW(guard->page->window), target);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

} // namespace

void LinkOpener::open(GtkWindow *parent, const std::string &uri) {
#ifdef LUMOTH_TEST_DOOR
  (void)parent;
  recorded_.push_back(uri);
#else
  GError *error = nullptr;
  if (!gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &error)) {
    g_printerr("cannot open %s: %s\n", uri.c_str(), error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
#endif
}

void guard_navigation(PageWindow &page, LinkOpener &links) {
  g_signal_connect_data(
      page.view, "decide-policy", G_CALLBACK(on_decide_policy), new Guard{&page, &links},
      [](gpointer guard, GClosure *) { delete static_cast<Guard *>(guard); }, GConnectFlags(0));
}

bool shows_own_page(WebKitWebView *view) {
  const char *uri = webkit_web_view_get_uri(view);
  return uri && is_page_address(uri);
}

} // namespace lumoth::gtk
