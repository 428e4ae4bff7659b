/*
 * Checks marker_key, which turns a page command's arguments into an index into kMarkerKeys, and
 * checks that the page's own key list matches that table. The first table accepts only the exact
 * strings F13 to F20, F13 giving 0 and F20 giving 7, and ignores extra members. Every other
 * spelling, type, or a missing key gets one fixed error message. The second test reads the page's
 * TypeScript source and compares the quoted names in its KEY_MARKERS array, in order, with
 * kMarkerKeys.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/marker_keys.hpp"

namespace lumoth {
namespace {

TEST(MarkerKeys, APageNamesOnlyAKeyOfTheTable) {
  struct Row {
    Json args;
    std::optional<std::size_t> key; // none: refused
  };
  for (const Row &row : {
           // F13 at 0 and F20 at 7 make eight keys in order; lowercase, a leading space, a number,
           // null, an array and a missing key are all refused.
           Row{{{"key", "F13"}}, 0},
           Row{{{"key", "F20"}}, 7},
           Row{{{"key", "F20"}, {"other", 1}}, 7},
           Row{{{"key", "F12"}}, std::nullopt},
           Row{{{"key", "F21"}}, std::nullopt},
           Row{{{"key", "F24"}}, std::nullopt},
           Row{{{"key", "f13"}}, std::nullopt},
           Row{{{"key", " F13"}}, std::nullopt},
           Row{{{"key", "Return"}}, std::nullopt},
           Row{{{"key", ""}}, std::nullopt},
           Row{{{"key", 13}}, std::nullopt},
           Row{{{"key", nullptr}}, std::nullopt},
           Row{{{"key", Json::array({"F13"})}}, std::nullopt},
           Row{Json::object(), std::nullopt},
       }) {
    const Expected<std::size_t> key = marker_key(row.args);
    if (row.key) {
      ASSERT_TRUE(key) << row.args.dump() << ": " << key.error();
      EXPECT_EQ(*key, *row.key) << row.args.dump();
    } else {
      ASSERT_FALSE(key) << row.args.dump();
      // Every refusal carries the same message, whatever was wrong with the argument.
      EXPECT_EQ(key.error(), "window_key_marker: the key must be one of F13 to F20") << row.args.dump();
    }
  }
}

// The page asks for keys by name from a list of its own; a name the shell
// lacks would be refused at every send.
TEST(MarkerKeys, ThePageAsksForTheKeysTheShellHas) {
  // LUMOTH_SOURCE_DIR comes from the build; if the file cannot be opened, the source is empty and
  // the regex assertion below fails.
  std::ifstream in(std::filesystem::path(LUMOTH_SOURCE_DIR) / "web/src/panel/keys-arrived.ts");
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  std::smatch list;
  // The capture runs from the opening bracket to the first ']', so the list itself must not
  // contain a ']'.
  ASSERT_TRUE(std::regex_search(source, list, std::regex(R"(KEY_MARKERS = \[([^\]]*)\])")));
  const std::string names = list[1].str();
  const std::regex quoted("'([^']*)'");
  std::vector<std::string> page;
  for (std::sregex_iterator it(names.begin(), names.end(), quoted), end; it != end; ++it)
    page.push_back((*it)[1].str());
  // Compared as vectors, so the order must match as well as the names.
  EXPECT_EQ(page, std::vector<std::string>(kMarkerKeys.begin(), kMarkerKeys.end()));
}

} // namespace
} // namespace lumoth
