# The two commands of the README are `make run` and `make test`; each installs what is missing,
# configures and builds first.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: all setup build build-run run test bench fuzz asan clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -B $(BUILD)
	@cmake --build $(BUILD) -j $(JOBS)

# What `make run` builds: only what the programs load and start (the target kavlo_run), in the same
# folder and configuration as `make build`, so a later `make test` builds only the rest.
build-run: setup
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -B $(BUILD)
	@cmake --build $(BUILD) -j $(JOBS) --target kavlo_run

# run.sh builds first (build-run) unless nothing changed since its last build. PROGRAM=TitleVexa
# starts the title designer alone in the same root.
PROGRAM ?= Kavlo400
run: setup
	@scripts/run.sh $(BUILD) $(PROGRAM)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

bench: setup
	@[ -f build-bench/build.ninja ] || $(CONFIGURE) -B build-bench -DKAVLO_BENCH=ON -DKAVLO_TESTS=OFF
	@cmake --build build-bench -j $(JOBS)
	@scripts/bench.sh build-bench

fuzz: setup
	@[ -f build-fuzz/build.ninja ] || CC=clang CXX=clang++ $(CONFIGURE) -B build-fuzz -DKAVLO_FUZZ=ON -DKAVLO_TESTS=OFF
	@cmake --build build-fuzz -j $(JOBS)
	@scripts/fuzz.sh build-fuzz

asan: setup
	@[ -f build-asan/build.ninja ] || $(CONFIGURE) -B build-asan -DKAVLO_SANITIZE=ON
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  ctest -j $(JOBS) --output-on-failure --timeout 900

clean:
	rm -rf build build-bench build-fuzz build-asan
