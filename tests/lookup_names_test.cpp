// The test build's look-up overrides: which names go where.
#include <gtest/gtest.h>

#include "core/lookup_names.hpp"

namespace lumoth::test {
namespace {

TEST(LookupNames, SendsOverriddenNamesElsewhereAndLeavesOthers) {
  struct Row {
    const char *pairs;
    const char *host;
    const char *looked_up;
  };
  // An empty override list, a pair with an empty name or empty address, and a pair without '='
  // leave the host as it is; pairs are separated by commas.
  const Row rows[] = {
      {"", "relay.lumoth.app", "relay.lumoth.app"},
      {"relay.lumoth.app=127.0.0.1", "relay.lumoth.app", "127.0.0.1"},
      {"relay.lumoth.app=127.0.0.1", "other.example", "other.example"},
      {"a.example=127.0.0.2,relay.lumoth.app=::1", "relay.lumoth.app", "::1"},
      {"a.example=127.0.0.2,relay.lumoth.app=::1", "a.example", "127.0.0.2"},
      {"=127.0.0.1,relay.lumoth.app=", "relay.lumoth.app", "relay.lumoth.app"},
      {"relay.lumoth.app", "relay.lumoth.app", "relay.lumoth.app"},
  };
  for (const Row &row : rows) {
    // Each call replaces the earlier overrides. The sixth row would otherwise still find
    // relay.lumoth.app mapped to ::1 from the fifth.
    set_lookup_overrides(row.pairs);
    EXPECT_EQ(lookup_name(row.host), row.looked_up) << row.pairs << " / " << row.host;
  }
  // Cleared at the end so the last row's overrides do not apply to anything that runs after this
  // test.
  set_lookup_overrides("");
}

} // namespace
} // namespace lumoth::test
