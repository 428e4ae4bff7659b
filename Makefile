# Front door: set-up, build, run and test. Every target sets up first.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: setup build run test test-native test-page test-e2e test-fuzz format bench

setup:
	@tools/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/lumoth $(ARGS)

test: build
	@$(MAKE) --no-print-directory test-native test-page test-e2e test-fuzz

test-native:
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

test-page:
	cd web && npx vitest run && for check in tests/*screens.mjs; do node $$check || exit 1; done

test-fuzz:
	tools/fuzz-url.sh 20 $(BUILD)/fuzz

test-e2e:
	@if [ -x tools/e2e.sh ]; then tools/e2e.sh $(BUILD); fi

# Figures side by side with a bare WebKitGTK program; not part of `make test`.
bench: build
	@cmake --build $(BUILD) -j$(JOBS) --target lumoth_bare_webview lumoth_relay_bench
	LUMOTH_BUILD_DIR=$(abspath $(BUILD)) node tools/bench.mjs $(ARGS)

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp')
