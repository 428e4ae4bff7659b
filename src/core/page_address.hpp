#pragma once
// Which addresses belong to the program's own pages, and which links a page
// may hand to the user's browser. The shell asks these before it lets a view
// navigate, answers a page's command or opens a link.

#include <string_view>

namespace lumoth {

// The host the page files are served under, with `kPageScheme`.
inline constexpr std::string_view kPageHost = "localhost";

// True for "lumoth://localhost/…" only: no other host, no port, no user.
bool is_page_address(std::string_view address);

// True for an http or https address with a host and without a user name or
// password: the links a page may open in the user's browser.
bool is_browser_link(std::string_view address);

} // namespace lumoth
