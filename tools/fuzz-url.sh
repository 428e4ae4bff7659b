#!/usr/bin/env bash
# Builds the URL fuzz target with clang (libFuzzer, ASan, UBSan) and runs it
# for a while, seeded with the inputs of the URL corpus.
#   tools/fuzz-url.sh [seconds, default 60] [build folder, default build/fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build/fuzz}
mkdir -p "$out/seeds" "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc tests/fuzz/url_fuzz.cpp src/core/url/*.cpp src/core/server_address.cpp \
  $(pkg-config --cflags --libs icu-uc) -o "$out/url_fuzz"
node -e '
  const fs = require("fs");
  const corpus = JSON.parse(fs.readFileSync("tests/data/url_corpus.json", "utf8"));
  corpus.forEach((entry, i) => fs.writeFileSync(`${process.argv[1]}/${i}`, entry.input));
' "$out/seeds"
"$out/url_fuzz" -max_total_time="$seconds" -max_len=256 -timeout=10 "$out/corpus" "$out/seeds"
