#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace lumoth {
namespace {

std::string system_error_text(int error) { return std::strerror(error); }

std::string temporary_name(const std::filesystem::path &target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return target.string() + ".tmp-" + std::to_string(getpid()) + "-" +
         std::to_string(random() % 1000000000ULL);
}

} // namespace

Status write_file_atomically(const std::filesystem::path &target, std::string_view bytes,
                             std::optional<mode_t> new_mode) {
  mode_t mode = new_mode.value_or(0666); // the umask applies to the default, as for any new file
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists) mode = existing.st_mode & 07777;

  const std::string temp = temporary_name(target);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail(system_error_text(errno));
  // An existing file's permission is kept exactly, whatever the umask.
  if (exists || new_mode) ::fchmod(fd, mode);
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail(system_error_text(error));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(system_error_text(error));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(system_error_text(error));
  }
  // Make the rename itself durable; a failed flush changes nothing now.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return done();
}

Expected<std::string> read_whole_file(const std::filesystem::path &path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(kNotARegularFile);
  }
  std::string out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(system_error_text(error));
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

bool nothing_at(const std::filesystem::path &path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

} // namespace lumoth
