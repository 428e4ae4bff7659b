/*
 * Builds update fixtures at test time. TestSigner makes a fresh libsodium key pair and writes
 * minisign-style public key and signature files, each returned as Base64 of the whole file text.
 * make_tar, gzip and make_package turn program bytes into a one-entry tar.gz package. A test signs
 * the exact bytes make_package returned, so the signature only matches a package served from that
 * same string.
 */
#include "support/update_fixtures.hpp"

#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lumoth::test {

std::string base64(const std::string &bytes) {
  // The encoded length includes a terminating NUL, so the buffer is one byte longer than the text;
  // for 3 input bytes it is 5, and strlen trims it back to 4 characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

namespace {

std::string as_text(const std::uint8_t *data, std::size_t size) {
  return std::string(reinterpret_cast<const char *>(data), size);
}

std::string hex_id(const std::array<std::uint8_t, 8> &id) {
  std::string out;
  char digits[3];
  // Prints the id bytes last to first as uppercase hex; digits holds two characters plus
  // snprintf's NUL.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(digits, sizeof digits, "%02X", *it);
    out += digits;
  }
  return out;
}

} // namespace

TestSigner::TestSigner() {
  // libsodium must be initialised before any key or random call; only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
  randombytes_buf(key_id_.data(), key_id_.size());
}

std::string TestSigner::public_key_base64() const {
  // The algorithm tag, the 8-byte id and the 32-byte public key, 42 bytes in all.
  const std::string line = "Ed" + as_text(key_id_.data(), 8) + as_text(public_key_.data(), 32);
  return base64("untrusted comment: minisign public key " + hex_id(key_id_) + "\n" + base64(line) + "\n");
}

std::string TestSigner::sign_base64(const std::string &data, const Options &options) const {
  std::array<std::uint8_t, 64> signature{};
  // Prehashed signs the 64-byte generichash of the data and is tagged "ED"; otherwise the data
  // itself is signed under "Ed".
  if (options.prehashed) {
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t *>(data.data()),
                       data.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), secret_key_.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const std::uint8_t *>(data.data()),
                         data.size(), secret_key_.data());
  }
  std::array<std::uint8_t, 8> key_id = key_id_;
  // Only the id written into the file changes, so both signatures stay valid for the real key and
  // a verifier must compare ids to notice.
  if (options.other_key_id) key_id[0] ^= 0xff;
  // The global signature covers the file signature followed by the trusted comment, tying the
  // comment to it.
  const std::string global_input = as_text(signature.data(), 64) + options.trusted_comment;
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const std::uint8_t *>(global_input.data()),
                       global_input.size(), secret_key_.data());
  const std::string line = std::string(options.prehashed ? "ED" : "Ed") + as_text(key_id.data(), 8) +
                           as_text(signature.data(), 64);
  // The space is added after the global signature was made, so the written comment no longer
  // matches it.
  const std::string comment =
      options.tamper_comment ? options.trusted_comment + " " : options.trusted_comment;
  return base64("untrusted comment: signature from minisign secret key\n" + base64(line) +
                "\ntrusted comment: " + comment + "\n" + base64(as_text(global.data(), 64)) + "\n");
}

std::string make_tar(const std::vector<TarEntry> &entries) {
  std::string out;
  for (const TarEntry &entry : entries) {
    std::string header(512, '\0');
    std::memcpy(header.data(), entry.name.data(), std::min<std::size_t>(entry.name.size(), 100));
    std::snprintf(header.data() + 100, 8, "%07o", 0755);
    std::snprintf(header.data() + 108, 8, "%07o", 0);
    std::snprintf(header.data() + 116, 8, "%07o", 0);
    std::snprintf(header.data() + 124, 12, "%011lo", static_cast<unsigned long>(entry.content.size()));
    std::snprintf(header.data() + 136, 12, "%011o", 0);
    header[156] = entry.type;
    std::memcpy(header.data() + 257, "ustar", 6);
    std::memcpy(header.data() + 263, "00", 2);
    // The checksum is the header's byte sum with its own field counted as eight spaces, then
    // written as six octal digits, a NUL and a space.
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (char c : header)
      sum += static_cast<unsigned char>(c);
    std::snprintf(header.data() + 148, 8, "%06o", sum);
    header[155] = ' ';
    out += header;
    out += entry.content;
    // Pads to a 512-byte boundary: 700 bytes get 324 more, while 1024 bytes get none because the
    // outer modulo turns 512 into 0.
    out.append((512 - entry.content.size() % 512) % 512, '\0');
  }
  // Two zero blocks end the archive.
  out.append(1024, '\0');
  return out;
}

std::string gzip(const std::string &bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib");
  }
  // The output is sized with deflateBound so one Z_FINISH call can write everything; it is then
  // cut to total_out.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string make_package(const std::string &program) { return gzip(make_tar({{"lumoth", program}})); }

std::string fake_program(const std::string &marker) {
  return std::string("\x7f"
                     "ELF\x02\x01\x01",
                     7) +
         marker;
}

} // namespace lumoth::test
