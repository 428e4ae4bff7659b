#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace lumoth {
namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;
// Temporary files are named "<target>.tmp-<pid>-<random number>".
constexpr std::string_view kTemporaryMarker = ".tmp-";

std::string system_error_text(int error) { return std::strerror(error); }

std::string temporary_name(const std::filesystem::path &target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return target.string() + std::string(kTemporaryMarker) + std::to_string(getpid()) + "-" +
         std::to_string(random() % 1000000000ULL);
}

// The process id in a temporary file's name after "<name>.tmp-", or none
// when the rest is not "<pid>-<number>".
std::optional<pid_t> temporary_owner(std::string_view rest) {
  const char *first = rest.data();
  const char *last = rest.data() + rest.size();
  pid_t pid = 0;
  auto [dash, error] = std::from_chars(first, last, pid);
  if (error != std::errc() || dash == first || pid <= 0 || dash == last || *dash != '-') return std::nullopt;
  unsigned long long number = 0;
  auto [end, number_error] = std::from_chars(dash + 1, last, number);
  if (number_error != std::errc() || end == dash + 1 || end != last) return std::nullopt;
  return pid;
}

bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The file that a write to `path` replaces: `path` itself, or the end of
// the chain of symbolic links that starts there, so that the link is kept.
Expected<std::filesystem::path> write_destination(const std::filesystem::path &path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
    if (ec) return fail(ec.message());
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return fail(system_error_text(ELOOP));
}

// Removes "<name>.tmp-<pid>-<number>" in `folder` when it is a regular file
// and its process has ended.
void remove_stale_temporaries_of(const std::filesystem::path &folder, std::string_view name) {
  const std::string prefix = std::string(name) + std::string(kTemporaryMarker);
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(prefix)) continue;
    std::optional<pid_t> owner = temporary_owner(std::string_view(file).substr(prefix.size()));
    struct stat info {};
    if (!owner || process_runs(*owner) || ::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    ::unlink(entry.path().c_str());
  }
}

} // namespace

Status write_file_atomically(const std::filesystem::path &link_or_target, std::string_view bytes,
                             std::optional<mode_t> new_mode) {
  Expected<std::filesystem::path> destination = write_destination(link_or_target);
  if (!destination) return fail(destination.error());
  const std::filesystem::path &target = *destination;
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

void remove_stale_temporaries(const std::filesystem::path &folder,
                              std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    remove_stale_temporaries_of(folder, name);
    // The writes of a file that is a symbolic link go beside the file it
    // leads to, and so does what a killed write left.
    const std::filesystem::path path = folder / name;
    Expected<std::filesystem::path> target = write_destination(path);
    if (!target || *target == path || !target->has_filename()) continue;
    remove_stale_temporaries_of(target->has_parent_path() ? target->parent_path() : ".",
                                target->filename().string());
  }
}

Expected<std::string> read_whole_file(const std::filesystem::path &path, std::size_t limit) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(kNotARegularFile);
  }
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes";
  if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    ::close(fd);
    return fail(too_large);
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(info.st_size));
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
    // The file may grow while it is read.
    if (out.size() > limit) {
      ::close(fd);
      return fail(too_large);
    }
  }
  ::close(fd);
  return out;
}

bool nothing_at(const std::filesystem::path &path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

} // namespace lumoth
