# Sourced by the fuzz scripts: their two arguments, the sanitised clang build
# and a timed libFuzzer run.
#   tools/fuzz-<target>.sh [seconds, default 60] [build folder, default build/fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build/fuzz}

# fuzz_build <name> <sources and flags…>: builds "$out/<name>_fuzz".
fuzz_build() {
  local name=$1
  shift
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc "$@" -o "$out/${name}_fuzz"
}

# fuzz_run <name> <max input length> <corpus folder> <seed folder>
fuzz_run() {
  # Crash inputs go to the build folder, never into the checkout.
  "$out/$1_fuzz" -max_total_time="$seconds" -max_len="$2" -timeout=10 -artifact_prefix="$out/" "$3" "$4"
}
