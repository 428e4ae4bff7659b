#pragma once
// Names that the network code looks up in place of others: "host=address"
// pairs, separated by commas. Only the test build sets them (from its
// environment), so that no test resolves a real host; the shipped program
// looks every name up as it is.

#include <string>
#include <string_view>

namespace lumoth {

// Takes effect for every look-up after it; call before any network work.
void set_lookup_overrides(std::string_view pairs);

// What to look up for `host`: its override, or `host` itself.
std::string lookup_name(const std::string &host);

} // namespace lumoth
