/*
 * Finds the running program's file through /proc and replaces the current process with a new run
 * of that file, using the argument list given at construction. The path is resolved once, when the
 * object is built, and exec_again() uses it later. An empty path makes the relaunch fail without
 * trying.
 */
#include "core/update/process_control.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumoth {

std::filesystem::path running_executable() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

ProcessControl::ProcessControl(std::vector<std::string> args)
    : ProcessControl(running_executable(), std::move(args)) {}

ProcessControl::ProcessControl(std::filesystem::path executable, std::vector<std::string> args)
    : executable_(std::move(executable)), args_(std::move(args)) {
  // With no arguments, argv[0] becomes the file's path, so the new run always gets a program name.
  if (args_.empty()) args_.push_back(executable_.string());
}

Status ProcessControl::exec_again() const {
  if (executable_.empty()) return fail("the program's own file is unknown");
  std::vector<char *> argv;
  for (const std::string &arg : args_)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  // Sockets and files of this run (the relay connection, say) must not live
  // on, unread, in the next one.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    // The flag marks descriptors close-on-exec without closing them now, so they stay usable if
    // execv fails. When close_range refuses, each descriptor listed under /proc is marked one by
    // one.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      // atoi gives 0 for a name that is not a number, and the fd > 2 test skips it.
      const int fd = std::atoi(entry.path().filename().c_str());
      if (fd > 2) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
  }
  ::execv(executable_.c_str(), argv.data());
  return fail(std::string("cannot start the program again: ") + std::strerror(errno));
}

} // namespace lumoth
