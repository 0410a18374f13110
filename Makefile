# The two commands of the README:
#   make run    builds the productions and the content pack, plays tarnis
#   make test   builds everything (tests, benchmarks, tools) and runs the suite
# Sanitizer suites: make test-asan, make test-tsan; the engine's scalar paths
# alone (as the DOS build has them): make test-scalar.
# Real DOS: make dos (build/dos/VELLOC.EXE ...), make dos-run (DOSBox), make test-dos.
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: run velloc show build configure test test-asan test-tsan test-scalar test-models packages test-packages \
	dos dos-run test-dos dos-packages

packages:
	@scripts/ensure-packages.sh

test-packages:
	@scripts/ensure-packages.sh --tests

configure: packages
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build build -j $(JOBS)

# Only what the productions need: tarnis, velloc and the content pack.
show: configure
	cmake --build build -j $(JOBS) --target show

run: show
	cd build/content && ../bin/tarnis $(ARGS)

velloc: show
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

# The engine's tests in a build without its SSE2 and AVX paths: the code the
# DOS build compiles where the processor has no vector unit.
ENGINE_TESTS := test_engine_core test_engine_display test_engine_image test_engine_scene \
	test_engine_pipeline test_engine_raster test_engine_audio
test-scalar: test-packages
	@[ -f build-scalar/CMakeCache.txt ] || cmake -S . -B build-scalar $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVEDA_SCALAR_ONLY=ON -DVEDA_TESTS=ON -DVEDA_BENCH=OFF
	cmake --build build-scalar -j $(JOBS) --target $(ENGINE_TESTS)
	for t in $(ENGINE_TESTS); do build-scalar/bin/$$t --gtest_brief=1 || exit 1; done

# Every Debian test model through veda2scene, vedainspect and tarnis under
# ASan+UBSan, built with gcc and with clang (the slow test AllTestModels).
test-models: test-packages
	@[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan $(GENERATOR) -DSANITIZE=address -DVEDA_BENCH=OFF
	cmake --build build-asan -j $(JOBS) --target test_tools_slow
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -R AllTestModels
	@[ -f build-clang-asan/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B build-clang-asan $(GENERATOR) -DSANITIZE=address -DVEDA_BENCH=OFF
	cmake --build build-clang-asan -j $(JOBS) --target test_tools_slow
	cd build-clang-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -R AllTestModels

dos-packages:
	@scripts/ensure-packages.sh --dos

# The DOS build takes the content pack from the native build.
dos: packages dos-packages
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target content
	@[ -f build/dos/CMakeCache.txt ] || cmake -S dos -B build/dos $(GENERATOR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/dos/toolchain/i386-dos.cmake
	cmake --build build/dos -j $(JOBS)

dos-run: dos
	cd build/dos && dosbox -conf dosbox.conf -c "$(or $(PROGRAM),TARNIS.EXE) $(ARGS)"

test-dos: test-packages dos build
	@scripts/ensure-packages.sh --profile
	cd build && ctest --output-on-failure -j $(JOBS) -L '^dos$$'
