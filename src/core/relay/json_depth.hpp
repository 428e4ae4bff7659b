#pragma once
// How deeply a JSON text nests. Server texts nested deeper than
// kInboundDepthLimit are dropped like texts that are not JSON: copying or
// writing such a value recursively would overflow the stack.

#include <cstddef>
#include <string_view>

namespace lumoth {

inline constexpr std::size_t kInboundDepthLimit = 128;

// Whether no array or object in `text` lies deeper than `limit` levels
// (brackets inside strings do not count). Meant for texts that are then
// parsed; it does not check that `text` is JSON.
bool nesting_within(std::string_view text, std::size_t limit);

} // namespace lumoth
