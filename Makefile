# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: all build dev deps test test-order test-asan demo call bench fuzz install clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The edit-compile-test cycle: an unoptimised build without link-time optimisation in build-dev
# (CMakePresets.json's preset "dev"), then every test.
dev: deps
	cmake --workflow --preset dev

deps:
	bash scripts/install-deps.sh

# Installs what is missing, builds, runs every test.
test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Each unit-test program as one process, once whole and once shuffled (SEED=n repeats an order).
test-order: deps build
	bash scripts/test-order.sh $(BUILD)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVAN_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Installs what is missing, builds the door and runs a local call on a fresh copy of the sample system.
demo: deps build
	bash scripts/demo.sh $(BUILD)

# Installs what is missing, builds the door and makes this terminal its caller's (a download lands in
# DOWNLOADS, default .).
call: deps build
	tools/callbench/zelvan-callbench --door $(abspath $(BUILD))/zelvan \
	  --command $(abspath $(BUILD))/jastek-command --download-dir $(or $(DOWNLOADS),.)

bench: build
	bash scripts/bench.sh $(BUILD)

# Runs each fuzz target for FUZZ_SECONDS.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZELVAN_FUZZ=ON -DZELVAN_TESTS=OFF -DZELVAN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Installs what is missing, builds, and installs into the build's prefix (/usr/local), or PREFIX=...;
# DESTDIR=... stages it in a folder.
install: deps build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-dev
