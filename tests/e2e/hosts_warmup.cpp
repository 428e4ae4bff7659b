// Preloaded after nss_wrapper into every process the end-to-end tests start.
//
// nss_wrapper reads its hosts file on the first lookup, without a lock. When
// two threads make that first lookup at once (GLib resolves IPv4 and IPv6 in
// parallel when WebKit preconnects a link), one of them can miss the file and
// fall through to real DNS, or the process crashes. One lookup while the
// process still has a single thread loads the file before any of that.
#include <netdb.h>

namespace {

__attribute__((constructor)) void loadHostsFile() {
  addrinfo *found = nullptr;
  if (getaddrinfo("localhost", nullptr, nullptr, &found) == 0) freeaddrinfo(found);
}

} // namespace
