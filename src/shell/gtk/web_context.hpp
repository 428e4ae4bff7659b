#pragma once
// The web context that serves one profile's pages.

#include <webkit2/webkit2.h>

#include <string>

namespace lumoth::gtk {

// A new web context whose website data (the pages' local storage above all)
// and caches are the profile's own, in <data home>/<identifier>/<profile> and
// <cache home>/<identifier>/<profile>, and whose pages speak the page's
// language whatever the process locale.
WebKitWebContext *new_profile_web_context(const std::string &identifier, const std::string &profile);

} // namespace lumoth::gtk
