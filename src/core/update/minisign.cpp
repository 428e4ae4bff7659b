/*
 * Parses and checks minisign public key and signature files that arrive wrapped in an outer layer
 * of Base64. file_lines removes that layer and splits the text into lines. Each parse function
 * then checks the line count and the prefixes and decodes the inner Base64 lines into fixed-size
 * arrays. verify_minisign checks the key id, then the signature over the data, hashing the data
 * first when the signature is prehashed, then the global signature over the signature and the
 * trusted comment. verify_update_signature chains these steps and, when asked, requires the signed
 * trusted comment to state the expected version.
 */
#include "core/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumoth {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// The algorithm takes 2 bytes, the key id 8 and the key 32, so a key line decodes to 42 bytes.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;
// The algorithm takes 2 bytes, the key id 8 and the signature 64, so a signature line decodes to
// 74 bytes.
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;
constexpr std::size_t kGlobalSignatureBytes = 64;
constexpr std::string_view kVersionField = "version:";

std::string_view trim(std::string_view text) {
  const char *space = " \t\r\n";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // For example, " ab\n" has first 1 and last 2, which gives "ab". A text made only of whitespace
  // gives an empty view.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Strict Base64 (standard alphabet, padding required, nothing ignored).
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // This is an upper bound on the decoded size; for example, 8 characters reserve 9 bytes. It is
  // cut to the real length after decoding.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char *end = nullptr;
  // No characters are ignored. Requiring end to reach the end of the text refuses any characters
  // that libsodium stopped before.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines of a minisign file: "\n" or "\r\n" endings, trailing empty
// lines dropped.
std::optional<std::vector<std::string>> file_lines(std::string_view base64_file) {
  // Whitespace around the outer Base64 is trimmed first, so a value ending in a newline still
  // decodes.
  auto bytes = decode_base64(trim(base64_file));
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= makes the text after the last newline a line of its own. A text ending in "\n"
  // therefore yields a final empty line, which is dropped below.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // For example, "a\nb\n\n" splits into "a", "b", "", "" and keeps "a", "b".
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

// Copies exactly N bytes. Each caller has already checked that the decoded line is long enough.
template <std::size_t N> void copy_into(std::array<std::uint8_t, N> &to, const std::uint8_t *from) {
  std::memcpy(to.data(), from, N);
}

} // namespace

Expected<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file) {
  auto lines = file_lines(base64_file);
  if (!lines) return fail("the public key is not Base64");
  // A key file must have exactly two lines: the untrusted comment and the key line.
  if (lines->size() != 2 || !(*lines)[0].starts_with(kUntrustedPrefix)) {
    return fail("the public key is not a minisign key file");
  }
  auto key = decode_base64((*lines)[1]);
  if (!key || key->size() != kKeyLineBytes || (*key)[0] != 'E' || (*key)[1] != 'd') {
    return fail("the public key is not an Ed25519 minisign key");
  }
  MinisignPublicKey out;
  // Bytes 2 to 9 hold the key id and bytes 10 to 41 hold the Ed25519 key.
  copy_into(out.key_id, key->data() + 2);
  copy_into(out.key, key->data() + 10);
  return out;
}

Expected<MinisignSignature> parse_minisign_signature(std::string_view base64_file) {
  auto lines = file_lines(base64_file);
  if (!lines) return fail("the signature is not Base64");
  // A signature file must have exactly four lines, with the untrusted comment first and the
  // trusted comment third.
  if (lines->size() != 4 || !(*lines)[0].starts_with(kUntrustedPrefix) ||
      !(*lines)[2].starts_with(kTrustedPrefix)) {
    return fail("the signature is not a minisign signature file");
  }
  auto line = decode_base64((*lines)[1]);
  if (!line || line->size() != kSignatureLineBytes) return fail("the signature line is malformed");
  MinisignSignature out;
  const std::string_view algorithm(reinterpret_cast<const char *>(line->data()), 2);
  if (algorithm == "ED")
    out.prehashed = true;
  else if (algorithm != "Ed")
    return fail("unknown signature algorithm");
  copy_into(out.key_id, line->data() + 2);
  copy_into(out.signature, line->data() + 10);
  // The comment text, without its prefix and with any CR already removed, is exactly what the
  // global signature must cover.
  out.trusted_comment = (*lines)[2].substr(kTrustedPrefix.size());
  auto global = decode_base64((*lines)[3]);
  if (!global || global->size() != kGlobalSignatureBytes) return fail("the global signature is malformed");
  copy_into(out.global_signature, global->data());
  return out;
}

Status verify_minisign(const MinisignPublicKey &key, const MinisignSignature &signature,
                       std::span<const std::uint8_t> data) {
  // sodium_init returns 1 when libsodium is already set up, so only a negative result fails.
  if (sodium_init() < 0) return fail("libsodium could not start");
  // Checking the key id first gives a clear message for a signature made with another key, before
  // any cryptographic check.
  if (key.key_id != signature.key_id) return fail("the signature was made with another key");
  int verified = -1;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    // An unkeyed BLAKE2b hash of the largest size, 64 bytes.
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    verified =
        crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data());
  } else {
    verified =
        crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(), key.key.data());
  }
  if (verified != 0) return fail("the signature does not match the file");
  // The message of the global signature is the 64 signature bytes followed by the bytes of the
  // comment text.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return fail("the trusted comment is not signed");
  }
  return done();
}

bool states_version(std::string_view trusted_comment, const SemVer &version) {
  const std::string wanted = version.to_string();
  bool stated = false;
  std::size_t start = 0;
  // Splits on single spaces or tabs. Runs of separators only produce empty fields, which match
  // nothing.
  while (start < trusted_comment.size()) {
    std::size_t end = trusted_comment.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = trusted_comment.size();
    std::string_view field = trusted_comment.substr(start, end - start);
    if (field.starts_with(kVersionField)) {
      auto named = parse_semver(field.substr(kVersionField.size()));
      // The first version field that fails to parse or names another version ends the check, so
      // "version:0.9.0 version:1.0.0" states neither.
      if (!named || named->to_string() != wanted) return false;
      stated = true;
    }
    start = end + 1;
  }
  // Still false when no field starts with "version:".
  return stated;
}

Status verify_update_signature(std::string_view public_key_base64, std::string_view signature_base64,
                               std::span<const std::uint8_t> data, const std::optional<SemVer> &version) {
  auto key = parse_minisign_public_key(public_key_base64);
  if (!key) return fail(key.error());
  auto signature = parse_minisign_signature(signature_base64);
  if (!signature) return fail(signature.error());
  // The version is checked only after the signature check passes, so it is read from a comment
  // proven to be signed.
  if (Status verified = verify_minisign(*key, *signature, data); !verified) return verified;
  if (version && !states_version(signature->trusted_comment, *version)) {
    return fail("the signature does not state version " + version->to_string());
  }
  return done();
}

} // namespace lumoth
