# The two commands of the README: `make run` starts the door at the console in demo/,
# `make test` builds everything with the sanitizers and runs every test. Each target installs
# only the packages it needs (tools/install-deps); the door's own build never needs the tests'.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test build release bench fuzz stress-test install clean

release:
	@tools/install-deps door
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF >/dev/null
	cmake --build build-release --target tolvane -j $(JOBS)

run: release
	cd demo && ../build-release/tolvane $(ARGS)

build:
	@tools/install-deps test
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON -DTOLVANE_WERROR=ON -DTOLVANE_TESTS=ON >/dev/null
	cmake --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

bench: release
	@tools/install-deps bench
	bench/run

fuzz:
	fuzz/run $(FUZZ_SECONDS)

# Every whole-program test 20 runs in a row, side by side, with a load on every core.
stress-test: build
	@tools/install-deps stress
	tools/stress-test $(JOBS) $(STRESS_RUNS)

install: release
	cmake --install build-release --prefix "$(PREFIX)"

clean:
	rm -rf build build-release build-fuzz build-clang build-ci-release
