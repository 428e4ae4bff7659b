#pragma once
// Text from bytes that may not be UTF-8 (file paths, for instance).

#include <string>
#include <string_view>

namespace lumoth {

// Valid UTF-8 stays as it is; each maximal ill-formed part becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

} // namespace lumoth
