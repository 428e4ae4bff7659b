#include <gtest/gtest.h>

#include "core/page_address.hpp"

namespace lumoth {
namespace {

// page: expected from is_page_address; browser: expected from is_browser_link.
struct AddressCase {
  const char *address;
  bool page;
  bool browser;
};

// One row per boundary: the own origin and its look-alikes, web links and
// what a page must never hand to the browser.
const AddressCase kCases[] = {
    {"lumoth://localhost/index.html?view=panel", true, false},
    {"lumoth://localhost/", true, false},
    {"lumoth://localhost/assets/x.png#frag", true, false},
    {"LUMOTH://localhost/index.html", true, false},
    {"lumoth://localhost:1/index.html", false, false},
    {"lumoth://user@localhost/index.html", false, false},
    {"lumoth://other/index.html", false, false},
    {"lumoth://localhost.evil/index.html", false, false},
    {"lumoth:localhost/index.html", false, false},
    {"lumoth:///index.html", false, false},
    {"file:///tmp/drop.html", false, false},
    {"file:///home/u/Desktop/note.txt", false, false},
    {"about:blank", false, false},
    {"data:text/html,<p>x</p>", false, false},
    {"javascript:alert(1)", false, false},
    {"https://relay.lumoth.app/#download", false, true},
    {"http://example.com/page", false, true},
    {"HTTPS://EXAMPLE.COM/", false, true},
    {"https://user:pw@example.com/", false, false},
    {"https://user@example.com/", false, false},
    {"ftp://example.com/file", false, false},
    {"mailto:someone@example.com", false, false},
    {"", false, false},
    {"not an address", false, false},
};

TEST(PageAddress, OnlyTheOwnOriginIsAPage) {
  for (const AddressCase &c : kCases) {
    // The address is printed with each failure so the boundary that broke is named.
    EXPECT_EQ(is_page_address(c.address), c.page) << c.address;
  }
}

TEST(PageAddress, OnlyWebLinksWithoutCredentialsGoToTheBrowser) {
  for (const AddressCase &c : kCases) {
    // A URL with user info, with or without a password, is refused even over https.
    EXPECT_EQ(is_browser_link(c.address), c.browser) << c.address;
  }
}

} // namespace
} // namespace lumoth
