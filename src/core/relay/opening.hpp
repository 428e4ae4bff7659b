#pragma once
// The opening exchange with the relay server: the greeting it must send
// first and the auth message the client answers with.

#include <string>
#include <string_view>

namespace lumoth {

inline constexpr int kRelayProtocol = 7;
inline constexpr std::string_view kGreetingType = "auth.challenge";

// The operating system's name and the processor architecture's name joined
// by "-", e.g. "linux-x86_64".
std::string relay_platform();

// The auth message: compact JSON, keys sorted.
std::string auth_message(bool hidden);

// Whether the first server message (as text, whatever its frame kind) is a
// JSON object whose `type` is exactly the string "auth.challenge".
bool is_greeting(std::string_view text);

} // namespace lumoth
