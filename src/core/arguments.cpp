/*
 * Checks a page's JSON arguments against a table of key and type specs and builds a new object in
 * table order, or returns the first invalid-arguments failure. Keys not named in the table are
 * dropped from the result.
 */
#include "core/arguments.hpp"

namespace lumoth {
namespace {

// The return after the switch covers values outside the enumerators.
const char *type_name(ArgType type) {
  switch (type) {
  case ArgType::Any:
    return "a value";
  case ArgType::Text:
    return "a string";
  case ArgType::Boolean:
    return "a boolean";
  case ArgType::Number:
    return "a number";
  case ArgType::OptionalText:
    return "a string or null";
  }
  return "a value";
}

Failure invalid(const std::string &command, const char *key, const std::string &why) {
  return fail("invalid args `" + std::string(key) + "` for command `" + command + "`: " + why);
}

} // namespace

// The command name appears twice, e.g. "invalid args `code` for command `x`: command x missing
// required key code".
Failure missing_argument(const std::string &command, const char *key) {
  return invalid(command, key, "command " + command + " missing required key " + key);
}

Expected<Json> assemble_arguments(const std::string &command, const Json &args,
                                  std::span<const ArgSpec> args_table) {
  Json out = Json::object();
  for (const ArgSpec &arg : args_table) {
    // Arguments that are not an object count as having no keys, so a table with only OptionalText
    // entries still succeeds and yields nulls.
    const bool present = args.is_object() && args.contains(arg.key);
    if (!present) {
      if (arg.type == ArgType::OptionalText) {
        out[arg.key] = nullptr;
        continue;
      }
      return missing_argument(command, arg.key);
    }
    const Json &value = args.at(arg.key);
    bool ok = false;
    switch (arg.type) {
    case ArgType::Any:
      ok = true;
      break;
    case ArgType::Text:
      ok = value.is_string();
      break;
    case ArgType::Boolean:
      ok = value.is_boolean();
      break;
    case ArgType::Number:
      ok = value.is_number();
      break;
    case ArgType::OptionalText:
      ok = value.is_string() || value.is_null();
      break;
    }
    if (!ok) return invalid(command, arg.key, std::string("expected ") + type_name(arg.type));
    // Numbers are normalised to double, so an integer 3 is stored as 3.0.
    out[arg.key] = arg.type == ArgType::Number ? Json(value.get<double>()) : value;
  }
  return out;
}

} // namespace lumoth
