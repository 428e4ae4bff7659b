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
  const std::filesystem::path own = data_dir(identifier) / profile;
  std::filesystem::path data = own;
  const std::filesystem::path cache = cache_dir(identifier) / profile;
  // Earlier versions let WebKit choose: one folder named after the program,
  // shared by every profile, where two running profiles lost each other's
  // local storage writes. Drafts are stored under keys that name the profile,
  // so each profile's copy of it still holds that profile's own.
  if (const char *program = g_get_prgname(); program && *program) {
    const std::filesystem::path shared = data_dir(program);
    if (Expected<std::vector<LeftOut>> adopted = adopt_shared_website_data(shared, data); !adopted) {
      // Starting empty would hide what is stored; the copy is tried again at
      // the next start, since the profile's folder was not made.
      g_printerr("lumoth: the earlier website data could not be copied to %s (%s); this run keeps using %s\n",
                 data.c_str(), adopted.error().c_str(), shared.c_str());
      data = shared;
    } else {
      for (const LeftOut &entry : *adopted)
        g_printerr("lumoth: %s was not copied to %s (%s)\n", entry.path.c_str(), data.c_str(),
                   entry.why.c_str());
    }
  }
  if (data == own) {
    // WebKit would make it, readable by every user.
    if (Status kept = keep_website_data_private(own); !kept)
      g_printerr("lumoth: %s could not be kept from other users (%s)\n", own.c_str(), kept.error().c_str());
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
