#pragma once
// Test material for the update component: a minisign key pair made with
// libsodium at test time, signatures in the file form release tools write,
// and tar.gz packages.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumoth::test {

class TestSigner {
public:
  TestSigner(); // a fresh key pair and key id

  // Base64 of the two-line public key file, as the update settings hold it.
  std::string public_key_base64() const;

  struct Options {
    bool prehashed = true; // "ED"; false signs the file itself ("Ed")
    std::string trusted_comment = "timestamp:1700000000\tfile:lumoth.tar.gz";
    bool tamper_comment = false; // change the comment after signing it
    bool other_key_id = false;   // write a key id that is not the key's
  };
  // Base64 of the four-line signature file for `data`.
  std::string sign_base64(const std::string &data, const Options &options) const;
  std::string sign_base64(const std::string &data) const { return sign_base64(data, Options{}); }

private:
  std::array<std::uint8_t, 8> key_id_{};
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 64> secret_key_{};
};

std::string base64(const std::string &bytes);

struct TarEntry {
  std::string name;
  std::string content;
  char type = '0';
};
// A ustar file of `entries` (names up to 100 bytes).
std::string make_tar(const std::vector<TarEntry> &entries);
std::string gzip(const std::string &bytes);

// An update package holding `program` as its "lumoth".
std::string make_package(const std::string &program);
// Bytes that pass for an ELF executable.
std::string fake_program(const std::string &marker);

} // namespace lumoth::test
