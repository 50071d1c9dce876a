# The two commands: `make play` and `make test`. Both install what is missing and build first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build play speedset test test-sanitize bench preview fuzz clean web web-serve

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_OPTIONS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)
	@cmake --build $(BUILD) -j$(JOBS)

play: build
	@scripts/play.sh $(BUILD) Zanbrel

speedset: build
	@scripts/play.sh $(BUILD) speedset

# The tests build with warnings as errors (the option stays in the build folder's cache).
test: CMAKE_OPTIONS += -DZANBREL_WERROR=ON
test: build web
	@ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) --timeout 300
	@$(MAKE) --no-print-directory test-sanitize

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (every report
# fails its test). Warnings are not errors here: the sanitizers' instrumentation makes the
# compiler guess at uninitialised values inside the standard library. The window host's tests run without leak checks: the system's display and
# D-Bus libraries under SDL leave blocks behind that are none of ours.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV = UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -G "Unix Makefiles" -DZANBREL_SANITIZE=ON -DZANBREL_WERROR=OFF -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1" > $(SANITIZE_BUILD).configure.log 2>&1 || (cat $(SANITIZE_BUILD).configure.log; exit 1)
	@cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	@$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS) --timeout 600 -E '^sdl_window'
	@$(SANITIZE_ENV) ASAN_OPTIONS=detect_leaks=0 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS) --timeout 600 -R '^sdl_window'

bench: build web
	@cmake --build $(BUILD) --target bench -j$(JOBS)

preview: build
	@cmake --build $(BUILD) --target preview -j$(JOBS)

# The fuzz targets, built with clang in their own folder, all run at once for FUZZ_SECONDS each.
FUZZ_SECONDS ?= 300
fuzz:
	@scripts/setup.sh fuzz
	@cmake -S . -B build-fuzz -C fuzz/fuzz.cmake -G "Unix Makefiles" > build-fuzz.configure.log 2>&1 || (cat build-fuzz.configure.log; exit 1)
	@cmake --build build-fuzz --target fuzz_targets -j$(JOBS)
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# The page for a web browser, built by Emscripten into build-web/page with the native build's
# tools; `make web-serve` serves it on 127.0.0.1 (WEB_PORT) for a person to open. Emscripten
# finds its JavaScript parser only through NODE_PATH, in the folder where Debian keeps node's
# modules.
WEB_BUILD ?= build-web
WEB_PORT ?= 8021
WEB_ENV = NODE_PATH=$(patsubst %/,%,$(dir $(shell dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn$$')))
web: build
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DZANBREL_NATIVE_BUILD=$(abspath $(BUILD)) > $(WEB_BUILD).configure.log 2>&1 || (cat $(WEB_BUILD).configure.log; exit 1)
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS)

web-serve: web
	@node scripts/web_serve.mjs $(WEB_BUILD)/page $(WEB_PORT)

clean:
	@rm -rf $(BUILD) $(BUILD).configure.log $(SANITIZE_BUILD) $(SANITIZE_BUILD).configure.log $(WEB_BUILD) $(WEB_BUILD).configure.log
