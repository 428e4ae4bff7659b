#!/usr/bin/env bash
# Builds the settings reader's fuzz target with clang (libFuzzer, ASan,
# UBSan) and runs it for a while, seeded with a few settings documents.
#   tools/fuzz-settings.sh [seconds, default 60] [build folder, default build/fuzz]
source "$(dirname "$0")/fuzz-common.sh"
mkdir -p "$out/settings-seeds" "$out/settings-corpus"
fuzz_build settings tests/fuzz/settings_fuzz.cpp src/core/settings.cpp
printf '%s' '{"server":"https://a.example","hidden":true,"opacity":0.5,"interactive":true}' > "$out/settings-seeds/full"
printf '%s' '["s",false,0.4,true]' > "$out/settings-seeds/array"
printf '%s' '{"x":[{"a":1e400}],"server":"s","hidden":false,"y":"\u00e9"}' > "$out/settings-seeds/unknown"
printf '{"server":"s","hidden":true}\0{garbage' > "$out/settings-seeds/nul"
fuzz_run settings 512 "$out/settings-corpus" "$out/settings-seeds"
