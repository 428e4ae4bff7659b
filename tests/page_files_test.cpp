/*
 * Checks the page files built into the program against the dist directory on disk, and the
 * configuration built from them. embedded_page_files gives a PageFileTable whose read returns a
 * file's bytes by rooted path, or nothing. Fixed tables check brotli_decompress, content_type, the
 * window table, load_order and command_allowed. The last test reads the page's update source and
 * compares its relay origin with kDefaultRelayServer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/config.hpp"
#include "core/page_files.hpp"

namespace lumoth {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so bytes compare exactly on every platform; a file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(PageFiles, EveryDistFileRoundTrips) {
  const fs::path dist = fs::path(LUMOTH_SOURCE_DIR) / "dist";
  PageFileTable table = embedded_page_files();
  std::size_t seen = 0;
  // Only regular files count. generic_string gives '/' separators, and the added leading '/'
  // matches the table's rooted paths, e.g. dist/assets/x.png becomes "/assets/x.png".
  for (const auto &entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(entry.path(), dist).generic_string();
    auto content = table.read(path);
    ASSERT_TRUE(content) << path;
    EXPECT_EQ(*content, slurp(entry.path())) << path;
    ++seen;
  }
  // Every dist file read back equal and the same count on both sides leave no room for a table
  // entry that dist lacks.
  EXPECT_EQ(seen, table.files().size());
}

TEST(PageFiles, HoldsThePageAndItsHashedAssets) {
  PageFileTable table = embedded_page_files();
  std::vector<std::string> paths;
  for (const PageFile &file : table.files())
    paths.emplace_back(file.path);
  auto matches = [&](const std::string &pattern) {
    std::regex re(pattern);
    return std::count_if(paths.begin(), paths.end(),
                         [&](const std::string &p) { return std::regex_match(p, re); });
  };
  EXPECT_EQ(matches("/index\\.html"), 1);
  // The hash part is exactly eight letters, digits, '_' or '-'; regex_match must match the whole
  // path.
  EXPECT_EQ(matches("/assets/index-[A-Za-z0-9_-]{8}\\.js"), 1);
  EXPECT_EQ(matches("/assets/index-[A-Za-z0-9_-]{8}\\.css"), 1);
  // The sprite pieces: one image per cool-cat frame, one strip per pose of each pet.
  EXPECT_EQ(matches("/assets/cool-cat-v1-([0-9]|1[0-5])-[A-Za-z0-9_-]{8}\\.png"), 16);
  // Six poses per pet, so six strips each.
  for (const char *pet : {"house-cat", "house-dog"}) {
    EXPECT_EQ(matches(std::string("/assets/") + pet +
                      "-v1-(idle|happy|feed|play|clean|sleep)-[A-Za-z0-9_-]{8}\\.png"),
              6)
        << pet;
  }
  EXPECT_EQ(matches("/assets/.*-atlas-v1-.*"), 0) << "a whole sheet is no longer shipped";
  // Every script and style sheet is loaded by the page: the entry and the
  // style sheet from index.html, each view's chunk from another script.
  const std::string html = *table.read("/index.html");
  // All scripts concatenated, so a chunk named from any script counts as loaded.
  std::string scripts;
  for (const std::string &p : paths) {
    if (p.ends_with(".js")) scripts += *table.read(p);
  }
  for (const std::string &p : paths) {
    // Entry files named index-… must appear in index.html; any other script or style sheet must be
    // named as "./name" in some script.
    if (p.starts_with("/assets/index-")) {
      EXPECT_NE(html.find(p), std::string::npos) << p;
    } else if (p.ends_with(".js") || p.ends_with(".css")) {
      // The name after the last '/', e.g. "/assets/view-abc.js" gives "view-abc.js", looked for as
      // "./view-abc.js".
      const std::string name = p.substr(p.rfind('/') + 1);
      EXPECT_NE(scripts.find("./" + name), std::string::npos) << p;
    }
  }
}

TEST(PageFiles, UnknownPathsAndBrokenStreamsGiveNothing) {
  PageFileTable table = embedded_page_files();
  EXPECT_FALSE(table.read("/missing.html"));
  EXPECT_FALSE(table.read("index.html")); // paths are rooted
  const std::uint8_t garbage[] = {0xff, 0x00, 0x13, 0x37};
  // Bytes that do not form a valid stream give an empty result instead of output.
  EXPECT_FALSE(brotli_decompress(garbage));
}

TEST(PageFiles, ContentTypes) {
  EXPECT_EQ(content_type("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type("/assets/index-abc.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type("/assets/index-abc.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type("/assets/x.png"), "image/png");
}

TEST(Configuration, WindowTableAndPolicy) {
  BuiltInConfiguration config = built_in_configuration(embedded_page_files());
  ASSERT_EQ(config.windows.size(), 3u);
  EXPECT_EQ(config.windows[0].label, "manager");
  EXPECT_EQ(config.windows[1].label, "panel");
  EXPECT_EQ(config.windows[2].label, "pet");
  // min_size is reached through ->, so it is set for the panel window.
  EXPECT_EQ(config.windows[1].min_size->width, 500);
  EXPECT_FALSE(config.windows[2].resizable);
  EXPECT_TRUE(config.windows[2].transparent);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src lumoth: http://127.0.0.1:1420 ws://127.0.0.1:1420; object-src 'none'; "
            "base-uri 'none'; frame-src 'none'");
  // 1,048,576 bytes of RGBA is 262,144 pixels at four bytes each.
  EXPECT_EQ(config.default_icon_rgba.size(), 1048576u);
  EXPECT_EQ(config.updater.endpoints,
            std::vector<std::string>{"https://relay.lumoth.app/downloads/updates/stable.json"});
  EXPECT_EQ(config.updater.pubkey.size(), 152u);
}

TEST(Configuration, ShownWindowsLoadFirstThenTableOrder) {
  // Builds definitions with only label and visible set, everything else defaulted.
  auto table = [](std::vector<std::pair<std::string, bool>> rows) {
    std::vector<WindowDefinition> windows;
    for (auto &[label, visible] : rows)
      windows.push_back({.label = label, .visible = visible});
    return windows;
  };
  struct Case {
    std::vector<WindowDefinition> windows;
    std::vector<std::size_t> order;
  };
  for (const Case &c : {
           // Visible windows come first in table order, then hidden ones in table order: {1, 0, 2}
           // puts panel first. For a,b,c,d with b and d visible, the result is 1, 3, then 0, 2.
           Case{built_in_configuration(embedded_page_files()).windows, {1, 0, 2}}, // panel, manager, pet
           Case{table({{"a", false}, {"b", false}, {"c", false}}), {0, 1, 2}},
           Case{table({{"a", true}, {"b", true}, {"c", true}}), {0, 1, 2}},
           Case{table({{"a", false}, {"b", true}, {"c", false}, {"d", true}}), {1, 3, 0, 2}},
           Case{table({}), {}},
       }) {
    // load_order returns indices into the given vector, not labels.
    EXPECT_EQ(load_order(c.windows), c.order);
  }
}

TEST(Configuration, AccessTable) {
  BuiltInConfiguration config = built_in_configuration(embedded_page_files());
  // Thirteen entries. The rows check single commands per label, and a label absent from the
  // configuration, such as "stranger", is refused.
  EXPECT_EQ(config.command_access.size(), 13u);
  struct Row {
    const char *command, *label;
    bool allowed;
  };
  for (Row row : {Row{"window_start_dragging", "pet", true}, Row{"update_check", "pet", false},
                  Row{"update_check", "manager", false}, Row{"update_check", "panel", true},
                  Row{"app_version", "pet", false}, Row{"app_version", "panel", true},
                  Row{"event_listen", "manager", true}, Row{"diagnostic_export", "panel", false},
                  Row{"event_emit", "stranger", false}, Row{"window_key_marker", "panel", true},
                  Row{"window_key_marker", "pet", false}, Row{"window_key_marker", "manager", false}}) {
    EXPECT_EQ(command_allowed(config, row.command, row.label), row.allowed)
        << row.command << " " << row.label;
  }
}

} // namespace
} // namespace lumoth

namespace lumoth {
namespace {

// The update bar's accepted origin and the settings' default server are one origin.
TEST(Configuration, ThePageAcceptsUpdatesFromTheDefaultRelayServer) {
  // Reads the page source and captures the single-quoted value assigned to DEFAULT_RELAY_ORIGIN; a
  // missing file or a missing assignment fails the assertion.
  std::ifstream in(std::filesystem::path(LUMOTH_SOURCE_DIR) / "web/src/update/destination.ts");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch found;
  const std::string source = text.str();
  ASSERT_TRUE(std::regex_search(source, found, std::regex(R"(DEFAULT_RELAY_ORIGIN = '([^']*)')")));
  EXPECT_EQ(found[1].str(), kDefaultRelayServer);
}

} // namespace
} // namespace lumoth
