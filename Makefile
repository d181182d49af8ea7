# Two commands do everything: `make run` builds and starts the calculator,
# `make test` builds and runs every test.  Missing tools are installed first.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/ensure-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The calculator always ends with a status other than 0 (the end of its input
# is reported as error 6501); that is no failure of `make run`.
run: build
	@$(BUILD_DIR)/effect-limit || true

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/effect-limit-bench

clean:
	rm -rf $(BUILD_DIR)
