#include "shell/gtk/web_context.hpp"

#include <glib.h>

#include "core/website_data.hpp"
#include "shell/gtk/paths.hpp"

namespace lumoth::gtk {
namespace {

// The pages' own texts are Chinese: navigator.language and the date and time
// fields follow this, not LANG (C.UTF-8 gives English calendars).
constexpr const char *kPageLanguage = "zh-CN";

} // namespace

WebKitWebContext *new_profile_web_context(const std::string &identifier, const std::string &profile) {
  const std::filesystem::path data = data_dir(identifier) / profile;
  const std::filesystem::path cache = cache_dir(identifier) / profile;
  // Earlier versions let WebKit choose: one folder named after the program,
  // shared by every profile, where two running profiles lost each other's
  // local storage writes. Drafts are stored under keys that name the profile,
  // so each profile's copy of it still holds that profile's own.
  if (const char *program = g_get_prgname(); program && *program) {
    if (Status adopted = adopt_shared_website_data(data_dir(program), data); !adopted) {
      g_printerr("lumoth: the earlier website data could not be copied to %s: %s\n", data.c_str(),
                 adopted.error().c_str());
    }
  }
  WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  const gchar *languages[] = {kPageLanguage, nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
  return context;
}

} // namespace lumoth::gtk
