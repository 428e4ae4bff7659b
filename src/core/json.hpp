#pragma once
// The JSON value type. nlohmann::json keeps object keys sorted, which is the
// form every native JSON text is written in.

#include <nlohmann/json.hpp>

namespace lumoth {
using Json = nlohmann::json;
} // namespace lumoth
