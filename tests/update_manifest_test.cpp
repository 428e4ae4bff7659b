// Release manifests, version precedence and the addresses the update
// component will fetch.
#include <gtest/gtest.h>

#include "core/update/https_get.hpp"
#include "core/update/manifest.hpp"

namespace lumoth::test {
namespace {

// --- versions -------------------------------------------------------------------

TEST(SemVerParse, AcceptsSemanticVersionsOnly) {
  // normalised holds the expected to_string() text, or nullopt when parsing must fail.
  struct Row {
    std::string text;
    std::optional<std::string> normalised;
  };
  // A lowercase leading v is dropped and build metadata kept. Numbers run up to 2^64 - 1, and one
  // more overflows. Leading zeros are refused in numeric parts and numeric pre-release
  // identifiers. Empty identifiers, underscores, spaces, an uppercase V and a doubled v are all
  // refused.
  const Row rows[] = {
      {"0.8.4", "0.8.4"},
      {"v1.2.3", "1.2.3"},
      {"1.0.0-rc.1", "1.0.0-rc.1"},
      {"1.0.0-alpha-beta.0.x", "1.0.0-alpha-beta.0.x"},
      {"1.0.0+build.7", "1.0.0+build.7"},
      {"1.0.0-rc.1+001", "1.0.0-rc.1+001"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"18446744073709551616.0.0", std::nullopt},
      {"1.0", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"01.0.0", std::nullopt},
      {"1.0.0-01", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"1.0.0+", std::nullopt},
      {"1.0.0-a..b", std::nullopt},
      {"1.0.0-a_b", std::nullopt},
      {"V1.0.0", std::nullopt},
      {"vv1.0.0", std::nullopt},
      {" 1.0.0", std::nullopt},
      {"", std::nullopt},
      {"1.-1.0", std::nullopt},
  };
  for (const Row &row : rows) {
    auto parsed = parse_semver(row.text);
    // ASSERT stops at the first wrong accept or refusal, so the comparison below only runs when
    // both sides hold a value.
    ASSERT_EQ(parsed.has_value(), row.normalised.has_value()) << row.text;
    if (parsed) {
      EXPECT_EQ(parsed->to_string(), *row.normalised) << row.text;
    }
  }
}

// Numbers compare by value (0.8.9 < 0.8.10), and a pre-release sorts below its release. Numeric
// identifiers compare by value and below any alphanumeric one (9 < 10 < a). With an equal prefix,
// the longer identifier list wins (alpha < alpha.1).
TEST(SemVerOrder, FollowsPrecedenceRules) {
  // Each row: a < b.
  const std::pair<std::string, std::string> ascending[] = {
      {"0.8.4", "0.8.5"},
      {"0.8.4", "0.9.0"},
      {"0.9.9", "1.0.0"},
      {"0.8.10", "0.9.0"},
      {"0.8.9", "0.8.10"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0-9", "1.0.0-10"},
      {"1.0.0-10", "1.0.0-a"},
  };
  // Both directions are checked so each pair shows the comparison is antisymmetric.
  for (const auto &[a, b] : ascending) {
    EXPECT_EQ(compare_semver(*parse_semver(a), *parse_semver(b)), std::strong_ordering::less)
        << a << " < " << b;
    EXPECT_EQ(compare_semver(*parse_semver(b), *parse_semver(a)), std::strong_ordering::greater)
        << b << " > " << a;
  }
  // Build metadata takes no part in precedence.
  EXPECT_EQ(compare_semver(*parse_semver("1.0.0+a"), *parse_semver("1.0.0+b")), std::strong_ordering::equal);
  // The leading v is gone after parsing, so it cannot affect order.
  EXPECT_EQ(compare_semver(*parse_semver("v0.8.4"), *parse_semver("0.8.4")), std::strong_ordering::equal);
}

// --- manifests -----------------------------------------------------------------

const std::string kEntry =
    R"({"url":"https://relay.lumoth.app/downloads/updates/lumoth-0.9.0.tar.gz","signature":"c2ln"})";

// The JSON is built by concatenation, so extra must be whole fields each ending in a comma;
// manifest("0.9.0", "{}") gives {"version":"0.9.0","platforms":{}}.
std::string manifest(const std::string &version, const std::string &platforms,
                     const std::string &extra = "") {
  return R"({"version":")" + version + R"(",)" + extra + R"("platforms":)" + platforms + "}";
}

TEST(ManifestParse, RefusesDocumentsThatAreNotReleaseManifests) {
  struct Row {
    std::string name;
    std::string text;
    bool ok;
  };
  // notes and pub_date may be missing or null but must be text otherwise. platforms must be an
  // object, possibly empty. Each entry needs a text url and signature, and one broken platform
  // fails the whole manifest even when this platform's entry is fine.
  const Row rows[] = {
      {"complete",
       manifest("0.9.0", R"({"linux-x86_64":)" + kEntry + "}",
                R"("notes":"新功能","pub_date":"2024-05-01T00:00:00Z",)"),
       true},
      {"null notes and date", manifest("0.9.0", "{}", R"("notes":null,"pub_date":null,)"), true},
      {"no platforms entries", manifest("0.9.0", "{}"), true},
      {"not JSON", "{version", false},
      {"an array", "[]", false},
      {"no version", R"({"platforms":{}})", false},
      {"numeric version", R"({"version":1,"platforms":{}})", false},
      {"bad version", manifest("0.9", "{}"), false},
      {"notes not text", manifest("0.9.0", "{}", R"("notes":5,)"), false},
      {"date not text", manifest("0.9.0", "{}", R"("pub_date":{},)"), false},
      {"no platforms", R"({"version":"0.9.0"})", false},
      {"platforms an array", manifest("0.9.0", "[]"), false},
      {"platforms null", manifest("0.9.0", "null"), false},
      {"entry null", manifest("0.9.0", R"({"linux-x86_64":null})"), false},
      {"entry without signature", manifest("0.9.0", R"({"linux-x86_64":{"url":"https://x/"}})"), false},
      {"entry with numeric url", manifest("0.9.0", R"({"linux-x86_64":{"url":1,"signature":"s"}})"), false},
      {"another platform broken",
       manifest("0.9.0", R"({"linux-x86_64":)" + kEntry + R"(,"darwin-aarch64":7})"), false},
  };
  for (const Row &row : rows) {
    auto parsed = parse_manifest(row.text);
    // The error text is printed for rows that fail unexpectedly.
    EXPECT_EQ(parsed.ok(), row.ok) << row.name << ": " << (parsed.ok() ? "parsed" : parsed.error());
  }
}

TEST(ManifestParse, KeepsTheFieldsAndTheDocumentAsRead) {
  // The \n inside the raw literal is a JSON escape, so notes must come back holding a real
  // newline; extra is an unknown field that must be tolerated.
  const std::string text =
      manifest("v0.9.0", R"({"linux-x86_64":)" + kEntry + "}", R"("notes":"一\n二","extra":[1,2],)");
  auto parsed = parse_manifest(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // The leading v is dropped in the parsed version.
  EXPECT_EQ(parsed->version.to_string(), "0.9.0");
  EXPECT_EQ(parsed->notes, "一\n二");
  // A missing pub_date leaves the optional empty.
  EXPECT_FALSE(parsed->pub_date);
  EXPECT_EQ(parsed->platforms.at("linux-x86_64").signature, "c2ln");
  // raw holds the full parsed document, unknown fields included.
  EXPECT_EQ(parsed->raw, Json::parse(text));
}

TEST(OfferedRelease, OffersOnlyNewerVersionsWithAPackageForThisPlatform) {
  struct Row {
    std::string version;
    std::string platforms;
    // None means a successful check with nothing to offer, Failure an error result.
    enum { None, Offered, Failure } outcome;
  };
  const std::string ours = R"({"linux-x86_64":)" + kEntry + "}";
  // Against 0.8.4 only strictly higher precedence is offered: 0.8.4+rebuild (equal) and 0.8.4-rc.1
  // (lower) are not, while 0.8.5-rc.1 is. A newer release lacking this platform is an error, but
  // an older one is simply not offered.
  const Row rows[] = {
      {"0.9.0", ours, Row::Offered},
      {"0.8.5", ours, Row::Offered},
      {"0.8.4", ours, Row::None},
      {"0.8.4+rebuild", ours, Row::None},
      {"0.8.3", ours, Row::None},
      {"0.8.5-rc.1", ours, Row::Offered},
      {"0.8.4-rc.1", ours, Row::None},
      {"0.9.0", R"({"darwin-aarch64":)" + kEntry + "}", Row::Failure},
      {"0.8.0", R"({"darwin-aarch64":)" + kEntry + "}", Row::None},
  };
  const SemVer current = *parse_semver("0.8.4");
  for (const Row &row : rows) {
    auto parsed = parse_manifest(manifest(row.version, row.platforms));
    ASSERT_TRUE(parsed.ok()) << row.version;
    // offered is a result holding an optional release: an error, nothing, or the release itself.
    auto offered = offered_release(*parsed, current, kUpdateTarget);
    if (row.outcome == Row::Failure) {
      EXPECT_FALSE(offered.ok()) << row.version;
      continue;
    }
    ASSERT_TRUE(offered.ok()) << row.version << ": " << offered.error();
    EXPECT_EQ(offered->has_value(), row.outcome == Row::Offered) << row.version;
    if (*offered) {
      // The offered package carries the url from the entry under this platform.
      EXPECT_EQ((*offered)->package.url, Json::parse(kEntry)["url"]);
    }
  }
}

// --- addresses -----------------------------------------------------------------

TEST(HttpsTarget, SplitsHttpsAddressesAndRefusesOthers) {
  struct Row {
    std::string address;
    std::optional<std::vector<std::string>> parts; // host, port, host header, target
  };
  // The host is lowercased and the port defaults to 443. The host header carries the port only
  // when it is not the default, and brackets an IPv6 host. The fragment is dropped, the query
  // kept, and an empty path becomes /. The scheme is matched without case. Userinfo, other schemes
  // and relative addresses are refused.
  const Row rows[] = {
      {"https://relay.lumoth.app/downloads/updates/stable.json",
       {{"relay.lumoth.app", "443", "relay.lumoth.app", "/downloads/updates/stable.json"}}},
      {"https://relay.lumoth.app:443/a", {{"relay.lumoth.app", "443", "relay.lumoth.app", "/a"}}},
      {"https://127.0.0.1:8443/u?x=1#frag", {{"127.0.0.1", "8443", "127.0.0.1:8443", "/u?x=1"}}},
      {"https://[::1]:9/p", {{"::1", "9", "[::1]:9", "/p"}}},
      {"HTTPS://Relay.Lumoth.APP", {{"relay.lumoth.app", "443", "relay.lumoth.app", "/"}}},
      {"http://relay.lumoth.app/downloads/updates/stable.json", std::nullopt},
      {"https://user:pw@relay.lumoth.app/x", std::nullopt},
      {"https://user@relay.lumoth.app/x", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"/downloads/updates/stable.json", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row &row : rows) {
    auto target = https_target(row.address);
    ASSERT_EQ(target.has_value(), row.parts.has_value()) << row.address;
    if (!target) continue;
    EXPECT_EQ((std::vector<std::string>{target->host, target->port, target->host_header, target->target}),
              *row.parts)
        << row.address;
  }
}

} // namespace
} // namespace lumoth::test
