#!/usr/bin/env bash
# Builds the settings reader's fuzz target with clang (libFuzzer, ASan,
# UBSan) and runs it for a while, seeded with a few settings documents.
#   tools/fuzz-settings.sh [seconds, default 60] [build folder, default build/fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build/fuzz}
mkdir -p "$out/settings-seeds" "$out/settings-corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc tests/fuzz/settings_fuzz.cpp src/core/settings.cpp -o "$out/settings_fuzz"
printf '%s' '{"server":"https://a.example","hidden":true,"opacity":0.5,"interactive":true}' > "$out/settings-seeds/full"
printf '%s' '["s",false,0.4,true]' > "$out/settings-seeds/array"
printf '%s' '{"x":[{"a":1e400}],"server":"s","hidden":false,"y":"\u00e9"}' > "$out/settings-seeds/unknown"
"$out/settings_fuzz" -max_total_time="$seconds" -max_len=512 -timeout=10 "$out/settings-corpus" "$out/settings-seeds"
