#pragma once
// The command that changes the relay server address: the address check, then
// the settings file. Kept apart from server_address.cpp, which the URL fuzzer
// builds on its own, without the runtime.

#include <string>

#include "core/runtime.hpp"

namespace lumoth {

// Checks, stores and saves a new relay server address (manager only);
// `then` as for the window commands (window_commands.hpp).
void set_server(Runtime &runtime, const std::string &label, const std::string &server, FileWriter::Then then);

} // namespace lumoth
