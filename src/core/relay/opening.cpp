/*
 * Builds the client's auth message and recognises the server's greeting. The platform names are
 * fixed at compile time, and an unknown architecture stops the build.
 */
#include "core/relay/opening.hpp"

#include "core/config.hpp"
#include "core/json.hpp"

namespace lumoth {

namespace {
#if defined(__APPLE__)
constexpr const char *kOsName = "macos";
#elif defined(_WIN32)
constexpr const char *kOsName = "windows";
#else
constexpr const char *kOsName = "linux";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr const char *kArchitecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr const char *kArchitecture = "aarch64";
#else
#error "unknown processor architecture"
#endif
} // namespace

std::string relay_platform() { return std::string(kOsName) + "-" + kArchitecture; }

std::string auth_message(bool hidden) {
  Json message = {
      {"op", "auth"},  {"platform", relay_platform()}, {"protocol", kRelayProtocol}, {"receive", !hidden},
      {"rid", "auth"}, {"version", kVersion}};
  return message.dump();
}

bool is_greeting(std::string_view text) {
  // Parsing without exceptions: a text that is not JSON yields no object, so it is simply not a
  // greeting.
  Json value = Json::parse(text, nullptr, false);
  if (!value.is_object()) return false;
  auto type = value.find("type");
  // A missing or non-string type is no greeting, and the match must be exact.
  return type != value.end() && type->is_string() && type->get_ref<const std::string &>() == kGreetingType;
}

} // namespace lumoth
