#pragma once
// Keeps every view on the program's own pages: a navigation anywhere else,
// a dropped file included, is refused; a web link that the user follows goes
// to the user's browser instead.

#include <string>
#include <vector>

#include "shell/gtk/page_window.hpp"

namespace lumoth::gtk {

// Opens web links in the user's browser. The test build records them
// instead, for the test door to read.
class LinkOpener {
public:
  void open(GtkWindow *parent, const std::string &uri);
  const std::vector<std::string> &recorded() const { return recorded_; }

private:
  std::vector<std::string> recorded_;
};

// Decides every navigation of `page`'s view. `links` must outlive the view.
void guard_navigation(PageWindow &page, LinkOpener &links);

// The view shows one of the program's own pages (not only asked for one).
bool shows_own_page(WebKitWebView *view);

} // namespace lumoth::gtk
