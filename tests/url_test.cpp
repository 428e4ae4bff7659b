/*
 * Checks parse_url against a stored JSON corpus of expected results from a reference parser, and
 * against a hand-written table. describe turns each input into the corpus record shape: either its
 * components or a failure marker. That lets each record be compared as one JSON value. The table
 * test checks each input's href serialisation, and that parsing that href again gives the same
 * href.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/json.hpp"
#include "core/url/url.hpp"

namespace lumoth::url {
namespace {

namespace fs = std::filesystem;

Json read_json(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// LUMOTH_SOURCE_DIR is defined outside this file, so the corpus is found in the source tree
// whatever the working directory.
const fs::path kData = fs::path(LUMOTH_SOURCE_DIR) / "tests" / "data";

// Our answer in the oracle's shape.
Json describe(std::string_view input) {
  const auto url = parse_url(input);
  // A failure record holds only input and failure, so an expected failure must have exactly those
  // two keys to compare equal.
  if (!url) return Json{{"input", input}, {"failure", true}};
  return Json{{"input", input},
              {"href", url->href()},
              {"protocol", url->protocol()},
              {"username", url->username()},
              {"password", url->password()},
              {"host", url->host()},
              {"hostname", url->hostname()},
              {"port", url->port()},
              {"pathname", url->pathname()},
              {"search", url->search()},
              {"hash", url->hash()}};
}

TEST(UrlCorpus, AgreesWithTheReferenceImplementation) {
  const Json corpus = read_json(kData / "url_corpus.json");
  // Without this floor an empty or short corpus would let the loop pass with almost nothing
  // checked.
  ASSERT_GT(corpus.size(), 4000u);
  std::size_t agree = 0;
  for (const Json &expected : corpus) {
    const Json ours = describe(expected.at("input").get<std::string>());
    EXPECT_EQ(ours, expected);
    // Disagreements fail through EXPECT_EQ; the count only feeds the summary line.
    if (ours == expected) ++agree;
  }
  std::cout << "[ corpus   ] " << agree << " of " << corpus.size() << " inputs agree\n";
}

struct ParseCase {
  std::string input;
  std::string href; // "" for a failure
  friend std::ostream &operator<<(std::ostream &out, const ParseCase &c) {
    // The input is shown JSON-escaped so tabs, newlines and other hidden characters are visible in
    // messages.
    return out << Json(c.input).dump();
  }
};

class UrlParse : public testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, SerialisesAsTheStandardSays) {
  const auto url = parse_url(GetParam().input);
  // A failed parse is compared as an empty href.
  EXPECT_EQ(url ? url->href() : "", GetParam().href);
  // The serialisation reads back as itself.
  if (url) {
    // Parsing a good href again must not change it.
    EXPECT_EQ(parse_url(url->href())->href(), url->href());
  }
}

// The default port is dropped, and hex, octal and single-number IPv4 hosts are normalised. IPv6
// output compresses the longest zero run, the first one on a tie, but never a single zero. Tabs
// and newlines vanish, and backslashes act as slashes for special schemes. Hosts of other schemes
// keep their case and escapes.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlParse,
    testing::Values(
        ParseCase{"HTTP://Example.COM:80/a/./b/../c?q#f", "http://example.com/a/c?q#f"},
        ParseCase{" \thttps://ex\nample.com/ ", "https://example.com/"},
        ParseCase{"http:\\\\example.com\\x", "http://example.com/x"},
        ParseCase{"http://0x7f.1", "http://127.0.0.1/"}, ParseCase{"http://0177.1", "http://127.0.0.1/"},
        ParseCase{"http://2130706433", "http://127.0.0.1/"}, ParseCase{"http://1.2.3.256", ""},
        ParseCase{"http://foo.09", ""}, ParseCase{"http://[0:0:0:0:0:0:0:1]", "http://[::1]/"},
        ParseCase{"http://[1:0:0:2:0:0:0:3]", "http://[1:0:0:2::3]/"},
        ParseCase{"http://[1:0:2:3:4:5:6:7]", "http://[1:0:2:3:4:5:6:7]/"},
        ParseCase{"http://[1:0:0:2:0:0:3:4]", "http://[1::2:0:0:3:4]/"},
        ParseCase{"http://[::ffff:1.2.3.4]", "http://[::ffff:102:304]/"}, ParseCase{"http://[::1", ""},
        ParseCase{"http://%65xample.com", "http://example.com/"},
        ParseCase{"http://bücher.de", "http://xn--bcher-kva.de/"}, ParseCase{"http://a b", ""},
        ParseCase{"http://x:65535", "http://x:65535/"}, ParseCase{"http://x:65536", ""},
        ParseCase{"https://x:443", "https://x/"}, ParseCase{"http://u:p@x", "http://u:p@x/"},
        ParseCase{"http://a@b@x", "http://a%40b@x/"}, ParseCase{"http://x?", "http://x/?"},
        ParseCase{"http://x#", "http://x/#"}, ParseCase{"http://x/a b?c d#e f", "http://x/a%20b?c%20d#e%20f"},
        ParseCase{"sc://Ex%41mple/p", "sc://Ex%41mple/p"}, ParseCase{"sc:a b", "sc:a b"},
        ParseCase{"sc:a b ?q", "sc:a b%20?q"}, ParseCase{"web+demo:/.//x/", "web+demo:/.//x/"},
        ParseCase{"file:///C|/a/../..", "file:///C:/"}, ParseCase{"file://localhost/x", "file:///x"},
        ParseCase{"no-scheme", ""}, ParseCase{"", ""}));

} // namespace
} // namespace lumoth::url
