# The two commands: `make run` starts the program, `make test` builds and runs every test.
# Both install missing Debian 12 packages first (tools/install-deps.sh): `make run` only what
# building and running need, `make test` also the test tools.
# `make package` builds the Debian package, `make check-package` installs and checks it.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PKG_BUILD  ?= build-package
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI; a user's newer compiler only warns.
WERROR     ?= $(if $(CI),ON,OFF)
FUZZ_SECONDS ?= 30
COMMA_LOCALE ?= de_DE.UTF-8

.PHONY: all deps deps-run build build-run run test test-main test-locale test-asan test-fuzz bench \
        install package check-package clean

all: build

deps-run:
	@tools/install-deps.sh run

deps:
	@tools/install-deps.sh run test

# The program alone: no test or benchmark tools needed.
build-run: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_WERROR=$(WERROR) \
	  -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_BENCH=OFF
	cmake --build $(BUILD) -j$(JOBS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_WERROR=$(WERROR) \
	  -DZEM_BUILD_TESTS=ON -DZEM_BUILD_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS)

# The window when there is a display, else the command-line program with the default inputs.
run: build-run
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
	  cd $(BUILD) && LC_ALL=$(COMMA_LOCALE) LANG=$(COMMA_LOCALE) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -LE slow -j$(JOBS); \
	else echo "note: $(COMMA_LOCALE) not available, comma-locale pass skipped"; fi

# The core and command-line tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON -DZEM_BUILD_APP=OFF \
	  -DZEM_BUILD_BENCH=OFF -DZEM_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -LE slow -j$(JOBS)

# libFuzzer on the number conversion, the settings reader, the plate settings and the stock
# file reader, for a bounded time each. New inputs go to the corpus in the build folder (the
# first one named); the seeds stay as they are.
test-fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_BUILD_FUZZ=ON \
	  -DZEM_BUILD_APP=OFF -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target conversion_fuzz settings_fuzz plates_fuzz stock_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus-conversion $(FUZZ_BUILD)/corpus-settings $(FUZZ_BUILD)/corpus-plates \
	  $(FUZZ_BUILD)/corpus-stock
	cd $(FUZZ_BUILD) && ./fuzz/conversion_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=400 \
	  corpus-conversion ../fuzz/seeds/conversion 2>&1 | tail -n 3
	cd $(FUZZ_BUILD) && ./fuzz/settings_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=64 \
	  corpus-settings ../fuzz/seeds/settings 2>&1 | tail -n 3
	cd $(FUZZ_BUILD) && ./fuzz/plates_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=64 \
	  corpus-plates ../fuzz/seeds/plates 2>&1 | tail -n 3
	cd $(FUZZ_BUILD) && ./fuzz/stock_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=200 \
	  corpus-stock ../fuzz/seeds/stock 2>&1 | tail -n 3

bench: build
	./$(BUILD)/bench/zem_bench

install: build-run
	cmake --install $(BUILD)

# The .deb in $(PKG_BUILD), built without tests or benchmarks. Configured for /usr, where the
# package installs, as the programs find their 3D module by the path they were built for.
package:
	@tools/install-deps.sh run package
	cmake -S . -B $(PKG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_WERROR=$(WERROR) \
	  -DCMAKE_INSTALL_PREFIX=/usr -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_BENCH=OFF
	cmake --build $(PKG_BUILD) -j$(JOBS)
	cd $(PKG_BUILD) && cpack -G DEB

# Installs the package on this machine and checks it (tools/check-package.sh); not part of
# `make test`, as it installs system-wide.
check-package: package
	tools/check-package.sh $(PKG_BUILD)/vok-trovelunk_*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PKG_BUILD)
