#pragma once
// A process id that certainly belonged to a process that has ended.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumoth::testing_support {

inline pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

} // namespace lumoth::testing_support
