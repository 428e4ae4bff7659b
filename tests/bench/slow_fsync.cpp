// Preloaded by the bench and the end-to-end tests (slowDiskEnv): every
// fsync and fdatasync of the program waits 200 ms first, as on a slow disk.
// With LUMOTH_FSYNC_LOG set to a file's path, each call also appends the
// path of the file it flushes to that file, one a line, so that a test can
// count the writes of one file. With LUMOTH_FSYNC_GATE set to a path, each
// call also waits for as long as a file is there, so that a test can hold the
// program inside a write for as long as it needs.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kDiskWait{200};
constexpr std::chrono::milliseconds kGateLook{20};

template <class Call> Call next(const char *name) { return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name)); }

void log_flushed(int fd) {
  const char *log = std::getenv("LUMOTH_FSYNC_LOG");
  if (!log || !*log) return;
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n < 0) return;
  target[n] = '\n';
  // One write of a whole line to an O_APPEND file: lines of several threads never mix.
  int out = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out < 0) return;
  if (::write(out, target, static_cast<std::size_t>(n) + 1) < 0) {
    // A lost line shows as a missing write in the test that reads the log.
  }
  ::close(out);
}

void wait_at_gate() {
  const char *gate = std::getenv("LUMOTH_FSYNC_GATE");
  if (!gate || !*gate) return;
  while (::access(gate, F_OK) == 0)
    std::this_thread::sleep_for(kGateLook);
}

void wait_for_disk(int fd) {
  log_flushed(fd);
  wait_at_gate();
  std::this_thread::sleep_for(kDiskWait);
}

} // namespace

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  wait_for_disk(fd);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  wait_for_disk(fd);
  return real(fd);
}
