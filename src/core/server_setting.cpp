#include "core/server_setting.hpp"

#include "core/server_address.hpp"
#include "core/window_rules.hpp"

namespace lumoth {

Status set_server(Runtime &runtime, const std::string &label, const std::string &server) {
  if (!is_manager(label)) return fail(kWindowRefused);
  Expected<std::string> normal = validate_server(server);
  if (!normal) return fail(normal.error());
  runtime.settings.with([&](Settings &s) { s.server = *normal; });
  return save(runtime);
}

} // namespace lumoth
