#!/usr/bin/env bash
# End-to-end tests: the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
export LUMOTH_BUILD_DIR="$(realpath "${1:-build}")"
exec node --test --test-concurrency=2 tests/e2e/
