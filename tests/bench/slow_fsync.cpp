// Preloaded by tools/bench-file-writes.mjs: every fsync and fdatasync of
// the program waits 200 ms first, as on a slow disk.

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kDiskWait{200};

template <class Call> Call next(const char *name) { return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  std::this_thread::sleep_for(kDiskWait);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  std::this_thread::sleep_for(kDiskWait);
  return real(fd);
}
