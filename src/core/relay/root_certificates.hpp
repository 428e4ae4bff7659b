#pragma once
// The publicly trusted root certificates compiled into the program (PEM),
// generated at build time from Mozilla's bundle. The only roots the relay
// connection trusts: the system's store is never consulted.

#include <span>
#include <string_view>

namespace lumoth {

std::span<const std::string_view> built_in_root_certificates();

} // namespace lumoth
