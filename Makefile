# The two commands: `make play` and `make test`. Both install what is missing and build first;
# `make play` and `make speedset` build only the two programs and their data.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# The build tool's makefiles run under this one: no Entering/Leaving lines from them, and of
# their output only one line a step and what the compiler says.
MAKEFLAGS += --no-print-directory
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
# (grep finds nothing to show when all is built: that is no failure.)
QUIET = | { grep --line-buffered -v -e '^\[ *[0-9]*%\] Built target' -e '^Consolidate compiler generated'; [ $$? -le 1 ]; }
# configure FOLDER [OPTIONS]: its output only when it fails.
configure = cmake -S . -B $(1) -G "Unix Makefiles" $(2) > $(1).configure.log 2>&1 || (cat $(1).configure.log; exit 1)

.PHONY: setup configure programs installed build play speedset install uninstall package test test-sanitize bench \
	preview fuzz clean web web-serve

setup:
	@scripts/setup.sh

configure: setup
	@$(call configure,$(BUILD),$(CMAKE_OPTIONS))

programs: configure
	@cmake --build $(BUILD) --target programs -j$(JOBS) $(QUIET)

build: configure
	@cmake --build $(BUILD) -j$(JOBS) $(QUIET)

# The game's own message says why it ended; make adds no error trace of its own.
play: programs
	@scripts/play.sh $(BUILD) Zanbrel || true

speedset: programs
	@scripts/play.sh $(BUILD) speedset || true

# `make install PREFIX=~/.local` (DESTDIR=… for staging); `make package` builds the Debian package
# in a build folder of its own, with Debian's flags (packaging/build_package.sh).
installed: configure
	@cmake --build $(BUILD) --target installed -j$(JOBS) $(QUIET)

install: installed
	@cmake --install $(BUILD) --prefix "$(PREFIX)"

# `make uninstall PREFIX=~/.local` takes away what `make install` put there (DESTDIR=… too),
# never the player's game folder.
uninstall: installed
	@scripts/uninstall.sh $(BUILD) "$(PREFIX)"

PACKAGE_BUILD ?= build-package
package: setup
	@JOBS=$(JOBS) packaging/build_package.sh . $(PACKAGE_BUILD)

# The tests build with warnings as errors (the option stays in the build folder's cache).
test: CMAKE_OPTIONS += -DZANBREL_WERROR=ON
test: build web
	@ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) --timeout 300
	@$(MAKE) test-sanitize

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (every report
# fails its test). Warnings are not errors here: the sanitizers' instrumentation makes the
# compiler guess at uninitialised values inside the standard library. The window host's tests
# run without leak checks: the system's display and D-Bus libraries under SDL leave blocks
# behind that are none of ours.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV = UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-sanitize: setup
	@$(call configure,$(SANITIZE_BUILD),-DZANBREL_SANITIZE=ON -DZANBREL_WERROR=OFF -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1")
	@cmake --build $(SANITIZE_BUILD) -j$(JOBS) $(QUIET)
	@$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS) --timeout 600 -E '^sdl_window'
	@$(SANITIZE_ENV) ASAN_OPTIONS=detect_leaks=0 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS) --timeout 600 -R '^sdl_window'

bench: build web
	@cmake --build $(BUILD) --target bench -j$(JOBS)

preview: configure
	@cmake --build $(BUILD) --target preview -j$(JOBS) $(QUIET)

# The fuzz targets, built with clang in their own folder, all run at once for FUZZ_SECONDS each.
FUZZ_SECONDS ?= 300
fuzz:
	@scripts/setup.sh fuzz
	@$(call configure,build-fuzz,-C fuzz/fuzz.cmake)
	@cmake --build build-fuzz --target fuzz_targets -j$(JOBS) $(QUIET)
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# The page for a web browser, built by Emscripten into build-web/page with the native build's
# tools (its icon drawer too); `make web-serve` serves it on 127.0.0.1 (WEB_PORT) for a person
# to open. Emscripten finds its JavaScript parser only through NODE_PATH, in the folder where
# Debian keeps node's modules.
WEB_BUILD ?= build-web
WEB_PORT ?= 8021
WEB_ENV = NODE_PATH=$(patsubst %/,%,$(dir $(shell dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn$$')))
web: programs
	@cmake --build $(BUILD) --target icongen -j$(JOBS) $(QUIET)
	@$(WEB_ENV) emcmake $(call configure,$(WEB_BUILD),-DCMAKE_BUILD_TYPE=Release -DZANBREL_NATIVE_BUILD=$(abspath $(BUILD)))
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS) $(QUIET)

web-serve: web
	@node scripts/web_serve.mjs $(WEB_BUILD)/page $(WEB_PORT)

clean:
	@rm -rf $(BUILD) $(BUILD).configure.log $(PACKAGE_BUILD) $(SANITIZE_BUILD) $(SANITIZE_BUILD).configure.log $(WEB_BUILD) $(WEB_BUILD).configure.log
