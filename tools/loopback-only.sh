#!/usr/bin/env bash
# Runs a command and fails when it, or any process it starts, tries to reach
# anything but loopback. strace stops the processes only at connect() and
# the send calls, so the watch costs little. Counted as reaching out:
# a TCP connect or a datagram sent to an address outside loopback, and any
# talk to a name server, even on loopback (it means a name was looked up).
# A UDP connect alone sends nothing (Chromium probes IPv6 routes that way).
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }
log=$(mktemp)
done_file=$(mktemp -u)
trap 'rm -f "$log" "$log.run" "$done_file" "$done_file.pid"' EXIT

# Runs the command under strace. The command notes its pid and, once it has
# ended, its exit status: strace can end before it does (on rare races with
# dying processes it gives up with an error of its own and lets go of every
# process), and the command then goes on unwatched.
watch() {
  rm -f "$done_file" "$done_file.pid"
  # execve too, so that a kept trace names the program behind each process.
  strace -f -yy --seccomp-bpf -qq -e trace=connect,sendto,sendmsg,sendmmsg,execve -e signal=none -o "$log.run" -- \
    bash -c 'echo $$ >"$0.pid"; "$@"; status=$?; echo $status >"$0"; exit $status' "$done_file" "$@"
  status=$?
  # What a run cut short saw still counts.
  cat "$log.run" >>"$log"
  rm -f "$log.run"
  [ -s "$done_file" ] && status=$(cat "$done_file") && return 0
  # strace is gone but the command may not be: wait for it.
  local pid
  pid=$(cat "$done_file.pid" 2>/dev/null)
  while [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
  if [ -s "$done_file" ]; then status=$(cat "$done_file"); else status=1; fi
  return 1
}

if ! watch "$@" && [ "$status" -eq 0 ]; then
  echo "loopback-only: the watch ended before the command did; running it again" >&2
  watch "$@" || { echo "loopback-only: the watch ended before the command did, again" >&2; status=1; }
fi
loopback='(127\.[0-9.]+|::1|::ffff:127\.[0-9.]+)'
calls=$(sed -E 's/^[0-9]+ +//; s/ <unfinished \.\.\.>$//; s/\) += .*$/)/' "$log" | grep -v '^execve(')
outside=$(
  {
    grep -E '^connect\([0-9]+<TCP(v6)?:.*sa_family=AF_INET6?,' <<<"$calls" | grep -v -E "\"$loopback\""
    grep -E '^send(to|msg|mmsg)\(.*sa_family=AF_INET6?,' <<<"$calls" | grep -v -E "\"$loopback\""
    grep -E '^send(to|msg|mmsg)\([0-9]+<UDP(v6)?:\[[^]]*->' <<<"$calls" | grep -v -E -- "->\[?$loopback\]?:[0-9]+\]"
    grep -E 'sin6?_port=htons\(53\)|:53\]>' <<<"$calls"
  } | sed -E 's/^(connect|sendto|sendmsg|sendmmsg)\([0-9]+/\1(fd/' | sort | uniq -c | sort -rn
)
if [ -n "$outside" ]; then
  echo "loopback-only: attempts to reach beyond loopback:" >&2
  head -20 <<<"$outside" >&2
  kept="${TMPDIR:-/tmp}/loopback-only-$$.log"
  cp "$log" "$kept" && echo "loopback-only: the whole trace, with each process's program, is kept in $kept" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
