// Minisign verification of update packages.
#include <gtest/gtest.h>

#include "core/update/minisign.hpp"
#include "support/update_fixtures.hpp"

namespace lumoth::test {
namespace {

// View over the string's own characters; the string must outlive it.
std::span<const std::uint8_t> bytes(const std::string &text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

const std::string kPackage = "the update package \x00\x01\x02 bytes";
// Dereferenced without a check, so this text must parse.
const SemVer kVersion = *parse_semver("0.9.0");

// A row leaving fields at their defaults signs kPackage with the first signer, passes that
// signer's public key, and expects refusal because ok starts false.
struct SignatureCase {
  std::string name;
  TestSigner::Options options;
  std::string package = kPackage; // what arrives (signed is always kPackage)
  // When true the trusted comment must state kVersion; when false no version is checked.
  bool require_version = true;
  bool other_signer = false;     // signed with another key pair altogether
  std::string replace_signature; // used instead of the signature when set
  std::string replace_key;       // used instead of the public key when set
  bool ok = false;
};

// gtest uses this to print the parameter by its name.
void PrintTo(const SignatureCase &c, std::ostream *os) { *os << c.name; }

std::vector<SignatureCase> cases() {
  // Fields in a trusted comment may be separated by tabs or spaces; this one mixes both.
  const std::string versioned = "timestamp:1700000000\tversion:0.9.0 file:lumoth.tar.gz";
  // 0.9.00 is refused though it begins with 0.9.0, so the value must match in full; xversion: is
  // no version field, and two different stated versions are refused.
  return {
      {.name = "PrehashedWithVersion", .options = {.trusted_comment = versioned}, .ok = true},
      {.name = "LegacyWithVersion",
       .options = {.prehashed = false, .trusted_comment = versioned},
       .ok = true},
      {.name = "VersionAsOnlyField", .options = {.trusted_comment = "version:0.9.0"}, .ok = true},
      {.name = "NoVersionButNotRequired",
       .options = {.trusted_comment = "timestamp:1"},
       .require_version = false,
       .ok = true},
      {.name = "NoVersionWhenRequired", .options = {.trusted_comment = "timestamp:1 file:x"}},
      {.name = "WrongVersionInComment", .options = {.trusted_comment = "version:0.8.9"}},
      {.name = "VersionPrefixOnly", .options = {.trusted_comment = "version:0.9.00"}},
      {.name = "VersionGluedToAnotherField", .options = {.trusted_comment = "xversion:0.9.0"}},
      {.name = "TwoDifferentVersions", .options = {.trusted_comment = "version:0.9.0 version:1.0.0"}},
      {.name = "WrongKeyId", .options = {.trusted_comment = versioned, .other_key_id = true}},
      {.name = "OtherKeyPair", .options = {.trusted_comment = versioned}, .other_signer = true},
      {.name = "TamperedFile", .options = {.trusted_comment = versioned}, .package = kPackage + "!"},
      {.name = "TamperedLegacyFile",
       .options = {.prehashed = false, .trusted_comment = versioned},
       .package = "x" + kPackage.substr(1)},
      {.name = "TamperedTrustedComment", .options = {.trusted_comment = versioned, .tamper_comment = true}},
      {.name = "SignatureNotBase64",
       .options = {.trusted_comment = versioned},
       .replace_signature = "not*base64"},
      {.name = "SignatureFileWithThreeLines",
       .options = {.trusted_comment = versioned},
       .replace_signature = base64("untrusted comment: x\nRUQ=\ntrusted comment: version:0.9.0\n")},
      {.name = "SignatureLineTooShort",
       .options = {.trusted_comment = versioned},
       .replace_signature =
           base64("untrusted comment: x\n" + base64("ED12345678") + "\ntrusted comment: version:0.9.0\n" +
                  base64(std::string(64, 'g')) + "\n")},
      {.name = "EmptySignature", .options = {.trusted_comment = versioned}, .replace_signature = ""},
      {.name = "KeyNotBase64", .options = {.trusted_comment = versioned}, .replace_key = "%%%"},
      {.name = "PlaceholderKey",
       .options = {.trusted_comment = versioned},
       .replace_key = "Tm90QVJlYWxLZXlKdXN0QVBsYWNlaG9sZGVyRm9yVGhlVXBkYXRlckNoZWNrZXJUaGF0TWF0Y2hlc0l0"
                      "c0Zvcm1BbmRMZW5ndGhPbmx5Tm90aGluZ0Vsc2VXaGF0c29ldmVyQXRBbGxIZXJlWFhYWVla"},
  };
}

class Signature : public testing::TestWithParam<SignatureCase> {};

TEST_P(Signature, VerifiesOnlyWhatTheKeySignedForTheVersion) {
  const SignatureCase &c = GetParam();
  TestSigner signer, other;
  std::string signature = (c.other_signer ? other : signer).sign_base64(kPackage, c.options);
  // An empty replace_signature means no replacement, so the empty-signature row is picked out by
  // name to really pass an empty string.
  if (!c.replace_signature.empty() || c.name == "EmptySignature") signature = c.replace_signature;
  const std::string key = c.replace_key.empty() ? signer.public_key_base64() : c.replace_key;
  Status verified = verify_update_signature(key, signature, bytes(c.package),
                                            c.require_version ? std::optional(kVersion) : std::nullopt);
  EXPECT_EQ(verified.ok(), c.ok) << (verified.ok() ? "verified" : verified.error());
}

// Each name becomes part of a test name, so the names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, Signature, testing::ValuesIn(cases()),
                         [](const auto &info) { return info.param.name; });

TEST(SignatureFiles, ParsesTheKeyAndSignatureFields) {
  TestSigner signer;
  auto key = parse_minisign_public_key(signer.public_key_base64());
  ASSERT_TRUE(key.ok()) << key.error();
  // Signing with prehashed = false gives a legacy signature; the default used further down is
  // prehashed.
  auto legacy =
      parse_minisign_signature(signer.sign_base64("x", {.prehashed = false, .trusted_comment = "a b"}));
  ASSERT_TRUE(legacy.ok()) << legacy.error();
  EXPECT_FALSE(legacy->prehashed);
  // The trusted comment keeps its inner space.
  EXPECT_EQ(legacy->trusted_comment, "a b");
  // The signature's key id must equal the public key's, which the WrongKeyId row relies on.
  EXPECT_EQ(legacy->key_id, key->key_id);
  auto prehashed = parse_minisign_signature(signer.sign_base64("x"));
  ASSERT_TRUE(prehashed.ok());
  EXPECT_TRUE(prehashed->prehashed);
}

TEST(SignatureFiles, AcceptsSurroundingWhiteSpaceAroundTheBase64Text) {
  TestSigner signer;
  // Newlines and spaces around the base64 text must be ignored.
  const std::string signature =
      "\n " + signer.sign_base64(kPackage, {.trusted_comment = "version:0.9.0"}) + "\n";
  EXPECT_TRUE(verify_update_signature(signer.public_key_base64(), signature, bytes(kPackage), kVersion).ok());
}

TEST(StatedVersion, ReadsVersionFieldsSeparatedBySpacesOrTabs) {
  struct Row {
    std::string comment;
    bool stated;
  };
  // Versions must match exactly. A v prefix and a repeated equal field pass, but build metadata or
  // a pre-release does not; compare_semver, by contrast, ignores build metadata. The field name is
  // case-sensitive.
  const Row rows[] = {
      {"version:0.9.0", true},
      {"timestamp:1\tversion:0.9.0", true},
      {"version:v0.9.0", true},
      {"version:0.9.0 version:0.9.0", true},
      {"version:0.9.0+build.1", false},
      {"version:0.9.0-rc.1", false},
      {"version:", false},
      {"Version:0.9.0", false},
      {"", false},
  };
  for (const Row &row : rows)
    EXPECT_EQ(states_version(row.comment, kVersion), row.stated) << row.comment;
}

} // namespace
} // namespace lumoth::test
