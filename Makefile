# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build web run test test-sanitize bench bench-web clean

setup:
	scripts/setup $(BUILD)

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The web page, built with Debian's emscripten into $(BUILD)/web. emscripten
# finds Debian's JavaScript packages only through NODE_PATH when node is not
# Debian's own; its cache is Debian's, read-only, behind a folder of our own.
WEB_ENV = NODE_PATH=/usr/share/nodejs EM_CACHE=$(CURDIR)/$(BUILD)/emcache

web: setup
	scripts/emscripten-cache $(BUILD)/emcache
	$(WEB_ENV) emcmake cmake -S . -B $(BUILD)/wasm -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(BUILD)/wasm -j $(JOBS)

run: build
	$(BUILD)/app/quelvarin

test: build web
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Again under AddressSanitizer and UndefinedBehaviorSanitizer, the tests
# labelled "sanitize" (tests/CMakeLists.txt says which and why). The build
# runs the renderer too (it draws the icons), so it gets the same settings.
# fontconfig's own lifetime caches are not counted as leaks.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:disable_coredump=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVARIN_SANITIZE=ON -DQUELVARIN_BUILD_BENCH=OFF
	$(SANITIZER_ENV) cmake --build build-asan -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir build-asan --output-on-failure -j $(JOBS) -L sanitize

bench: build
	$(BUILD)/bench/quelvarin-bench
	$(BUILD)/bench/quelvarin-bench-app
	$(BUILD)/bench/quelvarin-bench-keys
	$(BUILD)/bench/quelvarin-bench-settings
	bench/run_layer_bench.sh $(BUILD)

# DrawPattern at 3840 x 2160 natively and in WebAssembly (node), the same
# loop; then the time from navigation to the page's first frame at 1920 x 1080
# in headless Chromium.
bench-web: build web
	$(WEB_ENV) cmake --build $(BUILD)/wasm -j $(JOBS) --target quelvarin-bench-web
	@echo "native:"; $(BUILD)/bench/quelvarin-bench-web-native
	@echo "WebAssembly (node):"; node $(BUILD)/wasm/web/quelvarin-bench-web.js
	/usr/bin/python3 bench/web_first_frame.py $(BUILD)/web

clean:
	rm -rf $(BUILD)
