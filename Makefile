# The two commands of the README: `make demo` and `make check`. Both install missing Debian packages first.
JOBS      ?= $(shell nproc)
BUILD     ?= build
QUICK     ?= build-quick
ASAN      ?= build-asan
FUZZ      ?= build-fuzz
FUZZ_SECS ?= 20
# ccache, where installed, for the contributor's repeated `make quick`.
CCACHE    := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
WINDOWS   ?= build-windows
# -noreset: the server stays up between test programs; a reset while the last client leaves refuses the
# next program's display connection ("no display") when tests run in parallel.
XVFB      := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"
# Ninja (in the package list) for a folder configured anew; one configured before keeps its generator.
NINJA      = $$(test -f $(1)/CMakeCache.txt || ! command -v ninja >/dev/null || echo -GNinja)

.PHONY: all deps build quick check test asan asan-build fuzz fuzz-build demo bench format format-check clean windows-deps windows check-windows

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(call NINJA,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# Every test: the normal build under a virtual display (as root also the Debian package: build, install,
# run, remove), the sanitizer build, a bounded fuzz run; the sanitizer and fuzz builds run beside the
# normal build and its tests (tools/check.sh).
check: deps
	tools/check.sh $(BUILD) $(ASAN) $(FUZZ) $(JOBS) $(FUZZ_SECS)

# The contributor's check before a commit: everything built with warnings as errors (its own build folder),
# the unit tier (no processes, pseudo-terminals or windows: seconds), the formatting. Every test needs a
# tier label (cmake/TempmonHelpers.cmake); one without is named here.
quick: deps
	cmake -S . -B $(QUICK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CCACHE)
	cmake --build $(QUICK) -j$(JOBS)
	@untiered=$$(ctest --test-dir $(QUICK) -N -LE '^(unit|integration|system)$$' | grep '^ *Test *#' || true); \
	    if [ -n "$$untiered" ]; then echo "tests without a tier label (unit, integration, system):" >&2; \
	        echo "$$untiered" >&2; exit 1; fi
	ctest --test-dir $(QUICK) --output-on-failure -j$(JOBS) -L '^unit$$'
	$(MAKE) --no-print-directory format-check

test: build
	$(XVFB) ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The library, simulator and domain code with AddressSanitizer and UndefinedBehaviorSanitizer (no windows;
# nothing runs the benchmarks there).
asan-build: deps
	cmake -S . -B $(ASAN) $(call NINJA,$(ASAN)) -DCMAKE_BUILD_TYPE=Debug -DTEMPMON_SANITIZE=ON -DTEMPMON_GUI=OFF \
	    -DTEMPMON_BENCH=OFF
	cmake --build $(ASAN) -j$(JOBS)

asan: asan-build
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir $(ASAN) --output-on-failure -j$(JOBS) -LE nosan

fuzz-build: deps
	cmake -S . -B $(FUZZ) $(call NINJA,$(FUZZ)) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	    -DCMAKE_CXX_COMPILER=clang++ -DTEMPMON_FUZZ=ON -DTEMPMON_GUI=OFF -DTEMPMON_TESTS=OFF
	cmake --build $(FUZZ) -j$(JOBS) --target fuzzers

# JOBS targets at a time, each for FUZZ_SECS.
fuzz: fuzz-build
	tools/run-fuzzers.sh $(FUZZ) $(FUZZ_SECS) $(JOBS)

# Only what the demo runs: the program, the simulator and the tour (no tests, no benchmarks).
demo: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target tempmon readersim tempmon_tour
	tools/demo.sh $(BUILD)

bench: build
	tools/bench.sh $(BUILD)

# Formats the tracked sources with the checked-in .clang-format (clang-format is in the package list).
format:
	@command -v clang-format >/dev/null || { echo "make format needs clang-format: tools/install-deps.sh as root, or apt-get install clang-format" >&2; exit 1; }
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i

# Changes nothing: names each file `make format` would change.
format-check:
	@command -v clang-format >/dev/null || { echo "make format-check needs clang-format: tools/install-deps.sh as root, or apt-get install clang-format" >&2; exit 1; }
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror

# The Windows programs, cross-built with mingw-w64 (cmake/mingw-w64.cmake), and their tests under Wine
# against readersim built for Linux. Their Debian packages are a list of their own, so `make check` does
# not need them.
windows-deps:
	@tools/install-deps.sh tools/debian-packages-windows.txt

# SQLite and the window toolkit (with libpng) come from Debian's source packages, made once into
# $(WINDOWS)/deps; the zip of the three programs is the last step.
windows: deps windows-deps
	tools/windows/sqlite-amalgamation.sh $(WINDOWS)/deps/sqlite
	tools/windows/wx-msw.sh $(WINDOWS)/deps/wx-msw $(JOBS)
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTEMPMON_GUI=ON -DwxWidgets_CONFIG_EXECUTABLE=$(abspath $(WINDOWS))/deps/wx-msw/bin/wx-config
	cmake --build $(WINDOWS) -j$(JOBS)
	tools/windows/make-zip.sh $(WINDOWS)

check-windows: windows $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target readersim devserver tempmon-cli
	tools/windows/check-windows.sh $(WINDOWS) $(BUILD)

clean:
	rm -rf $(BUILD) $(QUICK) $(ASAN) $(FUZZ) $(WINDOWS)
