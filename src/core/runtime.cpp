#include "core/runtime.hpp"

#include "core/atomic_file.hpp"

namespace lumoth {

Status save(const Runtime &runtime) {
  const std::string text = runtime.settings.with([](const Settings &s) { return format_settings(s); });
  return write_file_atomically(runtime.settings_path, text);
}

} // namespace lumoth
