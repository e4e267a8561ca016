# Veltra: `make run` starts the player, `make test` runs every test.
# Both install the Debian packages they need first (scripts/install-deps).

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# CI=true (as CI services set it) builds with -Werror.
WERROR     := -DVELTRA_WERROR=$(if $(filter true 1,$(CI)),ON,OFF)

.PHONY: all deps build run test lint soak asan-test tsan-test fuzz-test bench install clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(WERROR)
	@ninja -C $(BUILD) -j $(JOBS)

run: build
	@scripts/first-run-ini $(BUILD)
	./$(BUILD)/veltra

test: lint build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600
	@$(MAKE) --no-print-directory asan-test tsan-test fuzz-test

# The long soak: 20,000 frames and 50 fullscreen toggles with a module playing
# (make test runs a short one).
soak: build
	python3 tests/e2e/test_soak.py --program $(BUILD)/veltra -v

# Includes run down the layers (docs/architecture.md); the C++ is in clang-format style.
lint: deps
	@scripts/check-includes
	@scripts/check-format

# The unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer. The leak checker
# does not follow __tls_get_addr: GCC 12's runtime takes some thread-local blocks of the GL
# driver's libraries for an old glibc's layout, reads a size that is not there and crashes
# scanning the range (where a block lands decides it, so any GL test may meet it).
asan-test: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRA_SANITIZE=ON $(WERROR)
	@ninja -C $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(ASAN_BUILD) -L unit -j $(JOBS) --output-on-failure --timeout 900

# The audio library's tests with ThreadSanitizer: transport calls racing the output thread,
# the desktop monitor's ring between its main loop and the frame, and a film's reading and
# encoding threads.
tsan-test: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRA_TSAN=ON $(WERROR)
	@ninja -C $(TSAN_BUILD) -j $(JOBS) platform_bass_test platform_bass_output_test platform_monitor_test \
		platform_video_test platform_offscreen_test
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	ctest --test-dir $(TSAN_BUILD) -L tsan -j $(JOBS) --output-on-failure --timeout 900

# A short run of every fuzzer (about a minute in all); FUZZ_SECONDS=600 for a long one.
fuzz-test: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELTRA_FUZZ=ON -DVELTRA_TESTS=OFF $(WERROR)
	@ninja -C $(FUZZ_BUILD) -j $(JOBS) fuzzers
	@scripts/run-fuzzers $(FUZZ_BUILD)

bench: build
	@scripts/run-benchmarks $(BUILD)

# Builds only what it installs, in $(BUILD) (BUILD=dir installs from another build folder).
install: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(WERROR)
	@ninja -C $(BUILD) -j $(JOBS) veltra
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
