#pragma once
// Assembling a command's page arguments from the JSON object a page sent.

#include <span>
#include <string>

#include "core/expected.hpp"
#include "core/json.hpp"

namespace lumoth {

enum class ArgType { Any, Text, Boolean, Number, OptionalText };

struct ArgSpec {
  const char *key;
  ArgType type;
};

// The rejection of a command called without its required argument `key`.
Failure missing_argument(const std::string &command, const char *key);

// An object with each argument converted (numbers as doubles, absent
// optional text as null), or the invalid-arguments rejection naming the key
// and the command.
Expected<Json> assemble_arguments(const std::string &command, const Json &args,
                                  std::span<const ArgSpec> args_table);

} // namespace lumoth
