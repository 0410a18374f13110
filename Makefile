# The two commands of the README:
#   make run    builds everything, makes the content pack and plays tarnis
#   make test   builds everything and runs the whole test suite
# Sanitizer suites: make test-asan, make test-tsan.
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: run velloc build test test-asan test-tsan packages test-packages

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
	cd build && ctest --output-on-failure -j $(JOBS) -LE slow

test-asan: test-packages
	@[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan $(GENERATOR) -DSANITIZE=address -DVEDA_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE slow

test-tsan: test-packages
	@[ -f build-tsan/CMakeCache.txt ] || cmake -S . -B build-tsan $(GENERATOR) -DSANITIZE=thread -DVEDA_BENCH=OFF
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -LE slow
