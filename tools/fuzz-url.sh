#!/usr/bin/env bash
# Builds the URL fuzz target with clang (libFuzzer, ASan, UBSan) and runs it
# for a while, seeded with the inputs of the URL corpus.
#   tools/fuzz-url.sh [seconds, default 60] [build folder, default build/fuzz]
source "$(dirname "$0")/fuzz-common.sh"
mkdir -p "$out/seeds" "$out/corpus"
fuzz_build url tests/fuzz/url_fuzz.cpp src/core/url/*.cpp src/core/server_address.cpp \
  $(pkg-config --cflags --libs icu-uc)
node -e '
  const fs = require("fs");
  const corpus = JSON.parse(fs.readFileSync("tests/data/url_corpus.json", "utf8"));
  corpus.forEach((entry, i) => fs.writeFileSync(`${process.argv[1]}/${i}`, entry.input));
' "$out/seeds"
fuzz_run url 256 "$out/corpus" "$out/seeds"
