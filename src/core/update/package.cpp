/*
 * Unpacks and installs an update package in memory. install_package gunzips the whole package
 * under kUnpackLimit and uses tar_member to find the single regular file kPackagedExecutable. It
 * then checks that the file starts with the ELF magic and passes it to replace_file_atomically,
 * which checks the target before write_file_atomically replaces it. tar_member walks 512-byte
 * headers and verifies each checksum. It carries a GNU long name or a pax path from a metadata
 * entry over to the entry that follows.
 */
#include "core/update/package.hpp"

#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace lumoth {
namespace {

// Headers are one block long and each content is padded to a whole number of blocks.
constexpr std::size_t kBlock = 512;
constexpr std::string_view kElfMagic = "\x7f"
                                       "ELF";

// An octal field of a tar header: digits, ended by NUL or space.
std::optional<std::uint64_t> octal(std::string_view field) {
  // Skips leading spaces, reads octal digits, then allows only spaces or NULs. For example,
  // "0000644\0" gives 420.
  std::uint64_t value = 0;
  bool any = false;
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ')
    ++i;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
    // Above UINT64_MAX >> 3, multiplying by 8 would overflow, so the field is refused.
    if (value > (UINT64_MAX >> 3)) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
    any = true;
  }
  for (; i < field.size(); ++i) {
    if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
  }
  // A field without a digit, such as one that is all NULs, is refused, so a missing size fails.
  return any ? std::optional(value) : std::nullopt;
}

std::string_view c_field(std::string_view header, std::size_t offset, std::size_t length) {
  std::string_view field = header.substr(offset, length);
  // The field ends at its first NUL, or at its full width when it has no NUL.
  return field.substr(0, field.find('\0'));
}

bool checksum_ok(std::string_view header) {
  auto stored = octal(header.substr(148, 8));
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  return sum == *stored;
}

// The "path" record of a pax extended header, if it has one.
std::optional<std::string> pax_path(std::string_view records) {
  std::optional<std::string> path;
  while (!records.empty()) {
    std::size_t space = records.find(' ');
    if (space == std::string_view::npos) break;
    std::uint64_t size = 0; // each record is "<length> <key>=<value>\n", length in decimal
    for (char c : records.substr(0, space)) {
      if (c < '0' || c > '9') return path;
      size = size * 10 + static_cast<std::uint64_t>(c - '0');
      // Stops reading at a length larger than the remaining records. This also keeps the decimal
      // value from overflowing.
      if (size > records.size()) return path;
    }
    // The length must count more than its own digits and the space.
    if (size <= space + 1) return path;
    // For example, "12 path=a/b\n" has space 2 and size 12, which gives a record of the 9
    // characters "path=a/b\n".
    std::string_view record = records.substr(space + 1, size - space - 1);
    if (record.ends_with('\n')) record.remove_suffix(1);
    // A later path record replaces an earlier one.
    if (record.starts_with("path=")) path = std::string(record.substr(5));
    // The loop above makes sure that size is not larger than the remaining records.
    records.remove_prefix(size);
  }
  return path;
}

std::string_view without_dot_slash(std::string_view name) {
  // For example, "././lumoth" becomes "lumoth".
  while (name.starts_with("./"))
    name.remove_prefix(2);
  return name;
}

struct FileCloser {
  int fd = -1;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads errno, so it has to be called right after the call that failed.
std::string errno_text(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

} // namespace

Expected<std::string> gunzip(std::span<const std::uint8_t> data, std::uint64_t limit) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of a zlib
  // wrapper.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail("cannot start gzip");
  stream.next_in = const_cast<Bytef *>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  std::array<char, 64 * 1024> chunk{};
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - stream.avail_out;
    // The limit is checked before appending, so out never grows past it. A package that would
    // unpack to more than 512 MiB stops here.
    if (out.size() + produced > limit) {
      inflateEnd(&stream);
      return fail("the package unpacks to more than the limit");
    }
    out.append(chunk.data(), produced);
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break; // input ended early
  }
  inflateEnd(&stream);
  // Only a stream that reached its end counts. Any bytes after the first member are ignored.
  if (result != Z_STREAM_END) return fail("the package is not a complete gzip stream");
  return out;
}

Expected<std::string> tar_member(std::string_view tar, std::string_view name) {
  std::optional<std::string> found;
  std::optional<std::string> long_name; // from a GNU 'L' entry or a pax 'x' header
  std::size_t at = 0;
  // Stops at an all-zero block or when less than a whole block is left.
  while (at + kBlock <= tar.size()) {
    std::string_view header = tar.substr(at, kBlock);
    if (header.find_first_not_of('\0') == std::string_view::npos) break; // end of archive
    if (!checksum_ok(header)) return fail("the package's tar header is damaged");
    auto size = octal(header.substr(124, 12));
    if (!size) return fail("the package's tar header has no size");
    const char type = header[156];
    const std::size_t body = at + kBlock;
    // Comparing with the remaining length, instead of adding body and size, cannot overflow.
    if (*size > tar.size() - body) return fail("the package's tar file is cut short");
    std::string_view content = tar.substr(body, *size);
    // Moves past the header and the padded content. For example, a size of 1000 advances at by 512
    // + 1024 bytes.
    at = body + (*size + kBlock - 1) / kBlock * kBlock;

    // The content of an 'L' entry is the full name of the next entry.
    if (type == 'L') {
      long_name = std::string(content.substr(0, content.find('\0')));
      continue;
    }
    if (type == 'x') {
      // A pax header without a path record leaves any pending name as it is.
      if (auto path = pax_path(content)) long_name = *path;
      continue;
    }
    // Global pax headers are skipped.
    if (type == 'g') continue;
    std::string entry_name;
    if (long_name) {
      entry_name = *long_name;
    } else {
      entry_name = std::string(c_field(header, 0, 100));
      // The prefix field is used only when the header has the ustar magic.
      if (c_field(header, 257, 5) == "ustar") {
        std::string_view prefix = c_field(header, 345, 155);
        if (!prefix.empty()) entry_name = std::string(prefix) + "/" + entry_name;
      }
    }
    // A long name applies only to the one entry that follows it.
    long_name.reset();
    const bool regular = type == '0' || type == '\0' || type == '7';
    // Entries with other names are skipped whatever their type. A matching name must be a regular
    // file and must occur only once.
    if (without_dot_slash(entry_name) != name) continue;
    if (!regular) return fail("the package's " + std::string(name) + " is not a regular file");
    if (found) return fail("the package holds " + std::string(name) + " twice");
    found = std::string(content);
  }
  if (!found) return fail("the package holds no " + std::string(name));
  return *found;
}

Status replace_file_atomically(const std::filesystem::path &target, std::string_view content) {
  struct stat old {};
  // Uses lstat, so a symbolic link at the target fails the regular-file check and is not followed.
  if (::lstat(target.c_str(), &old) != 0) return fail(errno_text("the program file"));
  if (!S_ISREG(old.st_mode)) return fail("the program file is not a regular file");
  // Refuses early when the process may not write the program file, before any content is written.
  if (::access(target.c_str(), W_OK) != 0) return fail("the program file is not writable");
  return write_file_atomically(target, content);
}

Status install_package(std::span<const std::uint8_t> package, const std::filesystem::path &executable) {
  auto tar = gunzip(package);
  if (!tar) return fail(tar.error());
  auto program = tar_member(*tar, kPackagedExecutable);
  if (!program) return fail(program.error());
  // The content must begin with the ELF magic bytes, so, for example, a shell script is refused.
  if (!program->starts_with(kElfMagic)) return fail("the package's program is not an ELF executable");
  return replace_file_atomically(executable, *program);
}

} // namespace lumoth
