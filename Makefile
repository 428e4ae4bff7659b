# Front door: set-up, build, run and test. Every target sets up first.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: setup build run pair test test-native test-page test-e2e test-fuzz test-system package format bench

setup:
	@tools/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/lumoth $(ARGS)

# Two copies paired through the test relay on loopback (see README).
pair: build
	@tools/pair.sh $(BUILD)

test: build
	@$(MAKE) --no-print-directory test-native test-page test-e2e test-fuzz test-system

test-native:
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

# The page and end-to-end tests fail on any attempt to reach beyond loopback.
test-page:
	cd web && ../tools/loopback-only.sh sh -c 'npx vitest run && for check in tests/*screens.mjs; do node $$check || exit 1; done'

test-fuzz:
	tools/fuzz-url.sh 20 $(BUILD)/fuzz
	tools/fuzz-settings.sh 20 $(BUILD)/fuzz
	tools/fuzz-json-text.sh 20 $(BUILD)/fuzz

test-e2e:
	@if [ -x tools/e2e.sh ]; then tools/loopback-only.sh tools/e2e.sh $(BUILD); fi

# Installing into a staging folder, the installed program, the package, and
# the loopback watch itself.
test-system:
	node --test tests/system/loopback-only.test.mjs
	LUMOTH_BUILD_DIR=$(abspath $(BUILD)) tools/loopback-only.sh node --test tests/system/install.test.mjs

# The Debian package, in $(BUILD)/package.
package: build
	cd $(BUILD) && cpack -G DEB

# Figures side by side with a bare WebKitGTK program; not part of `make test`.
bench: build
	@cmake --build $(BUILD) -j$(JOBS) --target lumoth_bare_webview lumoth_relay_bench
	LUMOTH_BUILD_DIR=$(abspath $(BUILD)) node tools/bench.mjs $(ARGS)

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp')
