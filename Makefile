# The two commands of the README: `make run` starts the door at the console in demo/,
# `make test` builds everything with the sanitizers and runs every test.
JOBS ?= $(shell nproc)

.PHONY: deps run test build release bench fuzz clean

deps:
	@tools/install-deps

release: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build-release --target tolvane -j $(JOBS)

run: release
	cd demo && ../build-release/tolvane $(ARGS)

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON -DTOLVANE_WERROR=ON >/dev/null
	cmake --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

bench: release
	bench/run

fuzz:
	fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf build build-release build-fuzz build-clang build-ci-release
