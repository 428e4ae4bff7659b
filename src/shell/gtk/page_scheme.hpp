#pragma once
// Serves the embedded page files under the program's own scheme.

#include <webkit2/webkit2.h>

#include "core/config.hpp"

namespace lumoth::gtk {

// The origin every window's page is loaded from.
inline constexpr const char *kPageOrigin = "lumoth://localhost/";

// Answers `lumoth:` requests in `context` from `config`'s page files; `config`
// must outlive the context.
void register_page_scheme(WebKitWebContext *context, const BuiltInConfiguration &config);

} // namespace lumoth::gtk
