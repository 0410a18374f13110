# The two commands of the README:
#   make run    builds everything, makes the content pack and plays tarnis
#   make test   builds everything and runs the whole test suite
# Sanitizer suites: make test-asan, make test-tsan.
# Real DOS: make dos (build/dos/VELLOC.EXE ...), make dos-run (DOSBox), make test-dos.
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: run velloc build test test-asan test-tsan packages test-packages dos dos-run test-dos dos-packages

packages:
	@scripts/ensure-packages.sh

test-packages:
	@scripts/ensure-packages.sh --tests

build: packages
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	cd build/content && ../bin/tarnis $(ARGS)

velloc: build
	cd build/content && ../bin/velloc $(ARGS)

test: test-packages build
	cd build && ctest --output-on-failure -j $(JOBS) -LE 'slow|dos'

test-asan: test-packages
	@[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan $(GENERATOR) -DSANITIZE=address -DVEDA_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE 'slow|dos'

test-tsan: test-packages
	@[ -f build-tsan/CMakeCache.txt ] || cmake -S . -B build-tsan $(GENERATOR) -DSANITIZE=thread -DVEDA_BENCH=OFF
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -LE 'slow|dos'

dos-packages:
	@scripts/ensure-dos-packages.sh

# The DOS build takes the content pack from the native build.
dos: packages dos-packages
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target content
	@[ -f build/dos/CMakeCache.txt ] || cmake -S dos -B build/dos $(GENERATOR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/dos/toolchain/i386-dos.cmake
	cmake --build build/dos -j $(JOBS)

dos-run: dos
	cd build/dos && dosbox -conf dosbox.conf -c "$(or $(PROGRAM),VELLOC.EXE) $(ARGS)"

test-dos: test-packages dos build
	cd build && ctest --output-on-failure -j $(JOBS) -L dos
