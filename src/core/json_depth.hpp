#pragma once
// How deeply a JSON text nests. Copying, comparing or writing a value is
// recursive, so a text nested deeper than kJsonDepthLimit is refused before
// anything that deep is built, wherever it comes from (the relay server, a
// file in the profile folder).

#include <cstddef>
#include <string_view>

#include "core/json.hpp"

namespace lumoth {

inline constexpr std::size_t kJsonDepthLimit = 128;

// The value of `text`, or a discarded value when it is not one JSON
// document or nests deeper than kJsonDepthLimit. One pass over the text.
Json parse_bounded(std::string_view text);

} // namespace lumoth
