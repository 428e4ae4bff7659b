#pragma once
// Minisign signatures as release tools write them, checked with libsodium.
//
// The public key setting and a manifest's `signature` are both Base64 of a
// whole minisign file:
//   public key: "untrusted comment: …", then Base64 of "Ed" ‖ key id (8) ‖
//               Ed25519 key (32);
//   signature:  "untrusted comment: …", then Base64 of algorithm (2) ‖ key
//               id (8) ‖ signature (64), then "trusted comment: <text>",
//               then Base64 of the global signature (64) over the
//               signature ‖ <text>.
// Algorithm "ED" signs the BLAKE2b-512 hash of the file, legacy "Ed" the
// file itself.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/update/semver.hpp"

namespace lumoth {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false; // "ED"
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment; // without "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

Expected<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file);
Expected<MinisignSignature> parse_minisign_signature(std::string_view base64_file);

// Checks the key id, the signature over `data` and the global signature
// over the trusted comment.
Status verify_minisign(const MinisignPublicKey &key, const MinisignSignature &signature,
                       std::span<const std::uint8_t> data);

// Whether a trusted comment states `version`: its fields, separated by
// spaces or tabs, hold at least one "version:<v>", and every such field
// names exactly `version` (build metadata included). A comment that names
// two different versions states none.
bool states_version(std::string_view trusted_comment, const SemVer &version);

// The whole check of an update package: the key and signature texts as the
// settings and the manifest give them, the package bytes, and the version
// the signature must state (none when the settings do not ask for it).
Status verify_update_signature(std::string_view public_key_base64, std::string_view signature_base64,
                               std::span<const std::uint8_t> data, const std::optional<SemVer> &version);

} // namespace lumoth
