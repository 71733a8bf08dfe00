# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-sanitize bench clean

setup:
	scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/quelvarin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# The build runs the renderer too (it draws the icons), so it gets the same
# settings. fontconfig's own lifetime caches are not counted as leaks.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:disable_coredump=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVARIN_SANITIZE=ON -DQUELVARIN_BUILD_BENCH=OFF
	$(SANITIZER_ENV) cmake --build build-asan -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/quelvarin-bench
	$(BUILD)/bench/quelvarin-bench-app
	$(BUILD)/bench/quelvarin-bench-keys
	$(BUILD)/bench/quelvarin-bench-settings
	bench/run_layer_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
