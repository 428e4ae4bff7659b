/*
 * Replaces a file's content by writing a uniquely named temporary file in the same directory and
 * renaming it over the target, so the switch is a single rename on one filesystem.
 */
#include "core/replace_file.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumoth {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

} // namespace

std::error_code replace_file(const std::filesystem::path &target, std::string_view bytes,
                             mode_t new_file_mode) {
  mode_t mode = new_file_mode;
  struct stat existing {};
  // An existing file's permission bits are kept, setuid, setgid and sticky included, so 0644 stays
  // 0644.
  if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string name = target.string() + ".XXXXXX";
  std::vector<char> temp(name.begin(), name.end());
  temp.push_back('\0');
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return last_error();

  std::error_code error;
  // fchmod is not subject to the umask, so the mode is exact.
  if (::fchmod(fd, mode) != 0 || !write_all(fd, bytes) || ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error && ::rename(temp.data(), target.c_str()) != 0) error = last_error();
  if (error) ::unlink(temp.data());
  return error;
}

} // namespace lumoth
