#!/usr/bin/env bash
# Builds the JSON text checker's fuzz target with clang (libFuzzer, ASan,
# UBSan) and runs it for a while, seeded with a few JSON texts.
#   tools/fuzz-json-text.sh [seconds, default 60] [build folder, default build/fuzz]
source "$(dirname "$0")/fuzz-common.sh"
mkdir -p "$out/json-text-seeds" "$out/json-text-corpus"
fuzz_build json_text tests/fuzz/json_text_fuzz.cpp src/core/json_text.cpp src/core/json_depth.cpp
printf '%s' '{"kind":"invoke","cmd":"publish","args":{"snapshot":{"b":[1.5e3,-0,true,null],"a":"\u00e9\ud83d\ude00"}}}' > "$out/json-text-seeds/message"
printf '%s' ' ["x\"}]\\", {"\u0062":{}}, 1e400, "é中😀"] ' > "$out/json-text-seeds/strings"
printf '\xEF\xBB\xBF{"a":1,"a":[[[]]]}' > "$out/json-text-seeds/bom"
fuzz_run json_text 1024 "$out/json-text-corpus" "$out/json-text-seeds"
