# The two commands: `make run` starts the program, `make test` builds and runs every test.
# Both install missing Debian 12 packages first (tools/install-deps.sh).
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI; a user's newer compiler only warns.
WERROR     ?= $(if $(CI),ON,OFF)
FUZZ_SECONDS ?= 30
COMMA_LOCALE ?= de_DE.UTF-8

.PHONY: all deps build run test test-main test-locale test-asan test-fuzz bench install clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_WERROR=$(WERROR)
	cmake --build $(BUILD) -j$(JOBS)

# The window when there is a display, else the command-line program with the default inputs.
run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  cd $(BUILD)/app && exec ./Vok_Trovelunk; \
	else \
	  echo "No display found: running the command-line program vokrazv with the default inputs instead."; \
	  cd $(BUILD)/app && exec ../cli/vokrazv; \
	fi

test: test-main test-locale test-asan test-fuzz
	@echo "All test stages passed."

test-main: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The same tests once more with a comma as the locale's decimal mark: no number may follow it.
test-locale: build
	@if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$$'; then \
	  cd $(BUILD) && LC_ALL=$(COMMA_LOCALE) LANG=$(COMMA_LOCALE) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS); \
	else echo "note: $(COMMA_LOCALE) not available, comma-locale pass skipped"; fi

# The core and command-line tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON -DZEM_BUILD_APP=OFF \
	  -DZEM_BUILD_BENCH=OFF -DZEM_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS)

# libFuzzer on the number conversion and the settings reader, for a bounded time each. New
# inputs go to the corpus in the build folder (the first one named); the seeds stay as they are.
test-fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_BUILD_FUZZ=ON \
	  -DZEM_BUILD_APP=OFF -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target conversion_fuzz settings_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus-conversion $(FUZZ_BUILD)/corpus-settings
	cd $(FUZZ_BUILD) && ./fuzz/conversion_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=400 \
	  corpus-conversion ../fuzz/seeds/conversion 2>&1 | tail -n 3
	cd $(FUZZ_BUILD) && ./fuzz/settings_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=64 \
	  corpus-settings ../fuzz/seeds/settings 2>&1 | tail -n 3

bench: build
	./$(BUILD)/bench/zem_bench

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
