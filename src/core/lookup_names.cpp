/*
 * Holds a host-to-address table behind one mutex: set_lookup_overrides builds a whole new table
 * and swaps it in, and lookup_name reads it under the same lock.
 */
#include "core/lookup_names.hpp"

#include <map>
#include <mutex>

namespace lumoth {
namespace {

std::mutex overrides_mutex;
std::map<std::string, std::string, std::less<>> overrides;

} // namespace

void set_lookup_overrides(std::string_view pairs) {
  std::map<std::string, std::string, std::less<>> table;
  while (!pairs.empty()) {
    const std::size_t comma = pairs.find(',');
    const std::string_view pair = pairs.substr(0, comma);
    pairs = comma == std::string_view::npos ? std::string_view{} : pairs.substr(comma + 1);
    const std::size_t equals = pair.find('=');
    // Skips pieces with no "=", an empty host or an empty address, so "a=,=b,c" adds nothing; a
    // repeated host keeps its last address.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == pair.size()) continue;
    table[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
  }
  std::lock_guard lock(overrides_mutex);
  overrides = std::move(table);
}

std::string lookup_name(const std::string &host) {
  std::lock_guard lock(overrides_mutex);
  auto found = overrides.find(host);
  // Returns a copy, so the caller holds nothing that a later set could replace.
  return found == overrides.end() ? host : found->second;
}

} // namespace lumoth
