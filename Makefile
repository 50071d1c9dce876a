# The two commands: `make play` and `make test`. Both install what is missing and build first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build play speedset test bench preview fuzz clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)
	@cmake --build $(BUILD) -j$(JOBS)

play: build
	@scripts/play.sh $(BUILD) Zanbrel

speedset: build
	@scripts/play.sh $(BUILD) speedset

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) --timeout 300

bench: build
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

clean:
	@rm -rf $(BUILD) $(BUILD).configure.log
