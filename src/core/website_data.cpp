#include "core/website_data.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumoth {

namespace fs = std::filesystem;

namespace {

// Cookies and stored drafts are nobody else's business.
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kOthersAccess = 0077;

std::string system_error_text(int error) { return std::strerror(error); }

// Copies the regular file `from` to the new file `to`, with its permission.
Status copy_regular_file(const fs::path &from, const fs::path &to) {
  // Never waits: a FIFO put in the file's place since it was looked at is
  // refused, not opened for a writer that never comes.
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Removed since it was listed (a running copy of an earlier version may
  // still use the folder): nothing of it to keep.
  if (in < 0 && errno == ENOENT) return done();
  if (in < 0) return fail(system_error_text(errno));
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return fail("no longer a regular file");
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return fail(system_error_text(error));
  }
  int error = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t written = 0; written < n && error == 0;) {
      const ssize_t w = ::write(out, buffer + written, static_cast<std::size_t>(n - written));
      if (w >= 0)
        written += w;
      else if (errno != EINTR)
        error = errno;
    }
    if (error != 0) break;
  }
  if (error == 0 && ::fchmod(out, info.st_mode & 07777) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) return fail(system_error_text(error));
  return done();
}

bool lies_within(const fs::path &folder, const fs::path &path) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// What the link at `link` (in a real folder of `source`, which is
// canonical) becomes in the copy: the way from its folder to where it ends,
// when that is a folder or a regular file inside `source`. The system
// follows the whole chain, so a loop or a detour through a link that leads
// out cannot pass.
Expected<fs::path> link_in_copy(const fs::path &source, const fs::path &link) {
  char *resolved = ::realpath(link.c_str(), nullptr);
  if (!resolved) {
    if (errno == ENOENT) return fail("a symbolic link that leads nowhere");
    return fail("a symbolic link that cannot be followed: " + system_error_text(errno));
  }
  const fs::path end(resolved);
  std::free(resolved);
  if (!lies_within(source, end))
    return fail("a symbolic link that leads out of the folder, to " + end.string());
  struct stat info {};
  if (::stat(end.c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
    return fail("a symbolic link to neither a folder nor a regular file");
  }
  return end.lexically_relative(link.parent_path());
}

std::string kind_left_out(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "neither a folder nor a regular file";
}

// Copies the canonical folder `source` to the new folder `copy`.
Expected<std::vector<LeftOut>> copy_folder(const fs::path &source, const fs::path &copy) {
  std::vector<LeftOut> left_out;
  if (::mkdir(copy.c_str(), kPrivateFolder) != 0) return fail(system_error_text(errno));
  std::error_code ec;
  // Links to folders are not followed: what they lead to is decided below.
  for (fs::recursive_directory_iterator entry(source, fs::directory_options::none, ec), end;
       !ec && entry != end; entry.increment(ec)) {
    const fs::path &from = entry->path();
    const fs::path to = copy / from.lexically_relative(source);
    struct stat info {};
    const auto failed = [&from](const std::string &why) { return fail(from.string() + ": " + why); };
    if (::lstat(from.c_str(), &info) != 0) {
      if (errno == ENOENT) continue; // removed since it was listed
      return failed(system_error_text(errno));
    }
    if (S_ISDIR(info.st_mode)) {
      if (::mkdir(to.c_str(), kPrivateFolder) != 0) return failed(system_error_text(errno));
    } else if (S_ISREG(info.st_mode)) {
      if (Status copied = copy_regular_file(from, to); !copied) return failed(copied.error());
    } else if (S_ISLNK(info.st_mode)) {
      Expected<fs::path> way = link_in_copy(source, from);
      if (!way) {
        left_out.push_back({from, way.error()});
      } else if (::symlink(way->c_str(), to.c_str()) != 0) {
        return failed(system_error_text(errno));
      }
    } else {
      left_out.push_back({from, kind_left_out(info.st_mode)});
    }
  }
  if (ec) return fail(ec.message());
  return left_out;
}

} // namespace

Expected<std::vector<LeftOut>> adopt_shared_website_data(const fs::path &shared, const fs::path &own) {
  std::error_code ec;
  if (fs::symlink_status(own, ec).type() != fs::file_type::not_found) return std::vector<LeftOut>{};
  if (!fs::is_directory(shared, ec)) return std::vector<LeftOut>{};
  // A link to the shared folder is copied as the folder it names, never as a
  // link that would share it again.
  const fs::path source = fs::canonical(shared, ec);
  if (ec) return fail(ec.message());

  // One copy runs per profile, so the temporary name needs no uniqueness;
  // what an interrupted copy left is removed first.
  fs::path partial = own;
  partial += ".partial";
  fs::remove_all(partial, ec);
  fs::create_directories(own.parent_path(), ec);
  if (ec) return fail(ec.message());
  Expected<std::vector<LeftOut>> copied = copy_folder(source, partial);
  if (copied) fs::rename(partial, own, ec);
  if (!copied || ec) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return fail(copied ? ec.message() : copied.error());
  }
  return copied;
}

Status keep_website_data_private(const fs::path &own) {
  std::error_code ec;
  fs::create_directories(own.parent_path(), ec);
  if (ec) return fail(ec.message());
  if (::mkdir(own.c_str(), kPrivateFolder) == 0) return done();
  if (errno != EEXIST) return fail(system_error_text(errno));
  struct stat info {};
  if (::lstat(own.c_str(), &info) != 0) return fail(system_error_text(errno));
  // A link, or a folder of someone else's, was put there on purpose.
  if (S_ISLNK(info.st_mode)) return done();
  if (!S_ISDIR(info.st_mode)) return fail("not a folder");
  if (info.st_uid != ::geteuid() || (info.st_mode & kOthersAccess) == 0) return done();
  if (::chmod(own.c_str(), info.st_mode & 07700) != 0) return fail(system_error_text(errno));
  return done();
}

} // namespace lumoth
