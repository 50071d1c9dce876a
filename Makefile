# The two commands: `make play` and `make test`. Both install what is missing and build first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build play speedset test bench preview clean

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

clean:
	@rm -rf $(BUILD) $(BUILD).configure.log
