# Two commands do everything: `make run` builds and starts the calculator,
# `make test` builds and runs every test.  Missing tools are installed first.
# Also: `make install PREFIX=...` (default /usr/local), `make sanitize` (every
# test with AddressSanitizer and UndefinedBehaviorSanitizer; the library's
# and the command line's threads with ThreadSanitizer), `make bench` (speed
# and accuracy), `make lint` (clang-format, clang-tidy and cppcheck),
# `make fuzz` (a short fuzzing campaign; scripts/fuzz-campaign runs longer
# ones), `make figures` (the README's four figures in doc/: limits,
# posteriors, expected limits and the Brazil figure, drawn by the Python module).
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

SANITIZE_BUILD_DIR ?= build-sanitize
THREAD_SANITIZE_BUILD_DIR ?= build-tsan
FUZZ_SECONDS ?= 30

.PHONY: all deps configure build run install test bench figures sanitize lint fuzz clean

# In continuous integration (CI=true, as .ci/run sets it) a compiler warning
# fails the build.  The build directories are then configured on every run,
# so that one made before without the option gets it too.
ifeq ($(CI),true)
WERROR_FLAGS := -DEFFECT_LIMIT_WERROR=ON
.PHONY: $(BUILD_DIR)/build.ninja
endif

all: build

deps:
	@scripts/ensure-deps man python

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(WERROR_FLAGS) $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the calculator is built, no test or benchmark.  It always ends with a
# status other than 0 (the end of its input is reported as error 6501); that
# is no failure of `make run`.
run: deps configure
	cmake --build $(BUILD_DIR) --target effect-limit -j $(JOBS)
	@$(BUILD_DIR)/effect-limit || true

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The Python module, and the command line on a million requests, against
# SciPy's closed form run with the interpreter the module was built for.
PYTHON = $$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' $(BUILD_DIR)/CMakeCache.txt)

bench: build
	@scripts/ensure-deps python-bench
	$(BUILD_DIR)/effect-limit-bench
	$(BUILD_DIR)/effect-limit-accuracy
	PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) bench/python_limits_bench.py
	$(PYTHON) bench/command_line_bench.py $(BUILD_DIR)/effect-limit

figures: build
	PYTHONPATH=$(BUILD_DIR)/python MPLBACKEND=Agg $(PYTHON) scripts/make-figures doc

# The floating-point trap tests need SIGFPE to reach the calculator's own
# handler, so the sanitizers are told to leave that signal alone.  Then the
# library's tests, which call it from several threads at once, and the
# command line answering in several threads run again under ThreadSanitizer.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DEFFECT_LIMIT_SANITIZE=ON -DEFFECT_LIMIT_BENCH=OFF $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	ASAN_OPTIONS=handle_sigfpe=0:detect_leaks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:handle_sigfpe=0 \
	  ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS)
	cmake -S . -B $(THREAD_SANITIZE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DEFFECT_LIMIT_THREAD_SANITIZE=ON -DEFFECT_LIMIT_BENCH=OFF $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(THREAD_SANITIZE_BUILD_DIR) --target library_unit_tests e2e_tests -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 $(THREAD_SANITIZE_BUILD_DIR)/src/library/library_unit_tests
	TSAN_OPTIONS=halt_on_error=1 $(THREAD_SANITIZE_BUILD_DIR)/e2e_tests \
	  --gtest_filter=SpreadsheetFiles.ThreadsWriteWhatOneThreadWrites

lint: configure
	scripts/lint $(BUILD_DIR)

fuzz:
	scripts/fuzz-campaign $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-pip $(SANITIZE_BUILD_DIR) $(THREAD_SANITIZE_BUILD_DIR) build-fuzz
