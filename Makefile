# Quick start: `make run` and `make test`. Each target installs the Debian packages of its job
# (scripts/install-deps), configures and builds what it needs.
BUILD_DIR   ?= build
ASAN_DIR    ?= build-asan
FUZZ_DIR    ?= build-fuzz
PACKAGE_DIR ?= build-package
JOBS        ?= $(shell nproc)
CMAKE_ARGS  ?=
# `make install` puts the program under $(DESTDIR)$(PREFIX), as packaging tools expect.
PREFIX      ?= /usr/local
DESTDIR     ?=

DEPS      := ./scripts/install-deps
CONFIGURE := cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
# What running needs, and nothing of the tests and benchmarks: no notes about their packages.
PROGRAM_ONLY := -DBUILD_TESTING=OFF -DLIFE_BUILD_BENCH=OFF
# The tests without the benchmarks, whose packages (the bench group) the tests do not need.
TESTS_ONLY := -DBUILD_TESTING=ON -DLIFE_BUILD_BENCH=OFF

.PHONY: all build run test install bench bench-check asan-test soak fuzz lint package check-package icons screenshots orca-check clean

all: build

# The program and its manual page.
build:
	$(DEPS) run
	$(CONFIGURE) $(PROGRAM_ONLY)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone.
run:
	$(DEPS) run
	$(CONFIGURE) $(PROGRAM_ONLY)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target life
	./$(BUILD_DIR)/src/life

test:
	$(DEPS) run test
	$(CONFIGURE) $(TESTS_ONLY)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Where nothing is built yet, `make build` runs first; otherwise no Debian packages are asked
# for, as packaging tools run this under fakeroot after their build step.
install:
	test -f $(BUILD_DIR)/CMakeCache.txt || $(MAKE) build
	cmake --build $(BUILD_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

bench:
	$(DEPS) run bench
	$(CONFIGURE) -DLIFE_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	./$(BUILD_DIR)/bench/engine_bench
	./$(BUILD_DIR)/bench/golly_bench
	./$(BUILD_DIR)/bench/life_bench
	./$(BUILD_DIR)/bench/frame_bench
	./$(BUILD_DIR)/bench/startup_bench
	./$(BUILD_DIR)/bench/count_bench
	./$(BUILD_DIR)/bench/editor_bench

# The judged ratios that are counted rather than timed, failing above their targets: start-up
# instructions against the floor that draws the same first frame (offscreen and on Xvfb, with the
# check that both first frames are the same to the pixel), and the step and the paint after F5
# against their floors (bench/count_bench.cpp). Callgrind counts do not depend on the machine's
# load, so CI runs this; the wall clocks stay in `make bench`.
bench-check:
	$(DEPS) run bench
	$(CONFIGURE) -DLIFE_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target startup_bench count_bench
	./$(BUILD_DIR)/bench/startup_bench --check
	./$(BUILD_DIR)/bench/count_bench --check

# Long run, not part of `make test`: the differential test with 100,000 random sequences, the line
# editor against QLineEdit with 100,000 sequences under each keyboard scheme, the check against
# Golly with 5,000 soups, the soak benchmark (fails when the resident memory grows by 1 MiB or
# more), the fuzz harnesses of the pattern reader and of the board engine for PATTERN_RUNS and
# ENGINE_RUNS executions, and the memory check of each widget harness (FUZZ_MEMORY_SECONDS over a
# fixed pool of inputs, without libFuzzer; fails when its resident memory still rises after the
# warm-up, fuzz/memoryreplay.cpp). The parts are independent processes and run side by side,
# JOBS at a time; each long comparison is split into SHARDS runs of consecutive seeds, which
# together run the very sequences of one long run (sequence i has seed first + i). Every part
# prints its time and result; `make soak` fails when any part fails, and prints the whole run's
# time.
DIFF_SEQUENCES   ?= 100000
EDITOR_SEQUENCES ?= 100000
GOLLY_SOUPS      ?= 5000
PATTERN_RUNS     ?= 2000000
ENGINE_RUNS      ?= 2000000
FUZZ_MEMORY_SECONDS ?= 600
SHARDS           ?= 4
# The line editor's comparison runs fresh sequences each time, from a first seed drawn here
# (each part prints its seeds, which replay it); EDITOR_SEED=1 runs those of `make test`.
ifndef EDITOR_SEED
EDITOR_SEED := $(shell od -An -N4 -tu4 /dev/urandom | awk '{ print $$1 % 2000000000 + 1 }')
endif
export EDITOR_SEED
SHARD_NUMBERS    := $(shell seq 1 $(SHARDS))
# The slowest parts first, so that the short ones fill the gaps at the end.
SOAK_PARTS := $(addprefix soak-editor-x11-,$(SHARD_NUMBERS)) \
	soak-fuzz-memory-spinedit soak-fuzz-memory-stringgrid \
	$(addprefix soak-editor-windows-,$(SHARD_NUMBERS)) $(addprefix soak-differential-,$(SHARD_NUMBERS)) \
	soak-fuzz-engine soak-fuzz-pattern soak-golly soak-memory

# $(call soak_part,name,command): runs the command, then prints the part's time and result and
# passes its exit status on.
soak_part = start=$$(date +%s); runtime=$$(mktemp -d); ( $(2) ); status=$$?; rm -rf $$runtime; \
	echo "$(1): $$(( $$(date +%s) - start )) s, $$(test $$status = 0 && echo passed || echo FAILED)"; \
	exit $$status
# $(call shard,total,first seed,shard number,multiple): sets count and first to this shard's
# share of the total sequences, in shares rounded up to the multiple.
shard = size=$$(( ( ($(1) + $(SHARDS) - 1) / $(SHARDS) + $(4) - 1) / $(4) * $(4) )); \
	first=$$(( $(2) + ($(3) - 1) * size )); count=$$(( $(1) - ($(3) - 1) * size )); \
	if [ $$count -gt $$size ]; then count=$$size; fi; if [ $$count -lt 0 ]; then count=0; fi
SOAK_TEST_ENV = XDG_RUNTIME_DIR=$$runtime QTEST_FUNCTION_TIMEOUT=86400000

.PHONY: soak-deps soak-build soak-build-fuzz soak-parts $(SOAK_PARTS)

soak:
	@start=$$(date +%s); $(MAKE) --no-print-directory -k -j $(JOBS) --output-sync=target soak-parts; \
	status=$$?; echo "soak: $$(( $$(date +%s) - start )) s in all, \
	$$(test $$status = 0 && echo every part passed || echo a part FAILED)"; exit $$status

soak-parts: $(SOAK_PARTS)

soak-deps:
	$(DEPS) run test bench fuzz

soak-build: soak-deps
	$(CONFIGURE) -DBUILD_TESTING=ON -DLIFE_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tst_differential tst_lineeditor_vs_qt tst_golly life_soak

soak-build-fuzz: soak-deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLIFE_FUZZ=ON -DLIFE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_pattern fuzz_engine fuzz_spinedit_memory \
		fuzz_stringgrid_memory
	mkdir -p $(FUZZ_DIR)/fuzz/work-corpus/fuzz_pattern $(FUZZ_DIR)/fuzz/work-corpus/fuzz_engine

# The differential test reuses one window between sequences and starts a new one every 8th, by
# the sequence's place in the run: shares of a multiple of 8 keep that pattern.
$(addprefix soak-differential-,$(SHARD_NUMBERS)): soak-differential-%: soak-build
	@$(call shard,$(DIFF_SEQUENCES),20250101,$*,8); $(call soak_part,$@ (seeds $$first + $$count),\
		cd $(BUILD_DIR)/tests && QT_QPA_PLATFORM=offscreen $(SOAK_TEST_ENV) \
		LIFE_DIFF_SEED=$$first LIFE_DIFF_SEQUENCES=$$count ./tst_differential)

$(addprefix soak-editor-windows-,$(SHARD_NUMBERS)): soak-editor-windows-%: soak-build
	@$(call shard,$(EDITOR_SEQUENCES),$(EDITOR_SEED),$*,1); $(call soak_part,$@ (seeds $$first + $$count),\
		cd $(BUILD_DIR)/tests && QT_QPA_PLATFORM=offscreen $(SOAK_TEST_ENV) \
		LIFE_EDITOR_SEED=$$first LIFE_EDITOR_SEQUENCES=$$count ./tst_lineeditor_vs_qt)

# Each run starts its own X server.
$(addprefix soak-editor-x11-,$(SHARD_NUMBERS)): soak-editor-x11-%: soak-build
	@$(call shard,$(EDITOR_SEQUENCES),$(EDITOR_SEED),$*,1); $(call soak_part,$@ (seeds $$first + $$count),\
		cd $(BUILD_DIR)/tests && $(SOAK_TEST_ENV) LIFE_EDITOR_SCHEME=x11 \
		LIFE_EDITOR_SEED=$$first LIFE_EDITOR_SEQUENCES=$$count ./tst_lineeditor_vs_qt)

soak-golly: soak-build
	@$(call soak_part,$@ ($(GOLLY_SOUPS) soups),cd $(BUILD_DIR)/tests && QT_QPA_PLATFORM=offscreen \
		$(SOAK_TEST_ENV) LIFE_GOLLY_SOUPS=$(GOLLY_SOUPS) LIFE_GOLLY_SEED=1000 ./tst_golly)

soak-memory: soak-build
	@$(call soak_part,$@,cd $(BUILD_DIR)/bench && QT_QPA_PLATFORM=offscreen ./life_soak)

soak-fuzz-pattern: soak-build-fuzz
	@$(call soak_part,$@ ($(PATTERN_RUNS) runs),ASAN_OPTIONS=$(FUZZ_ASAN) \
		./$(FUZZ_DIR)/fuzz/fuzz_pattern -runs=$(PATTERN_RUNS) -timeout=10 \
		-artifact_prefix=$(FUZZ_DIR)/fuzz/fuzz_pattern- $(FUZZ_DIR)/fuzz/work-corpus/fuzz_pattern \
		fuzz/regressions/fuzz_pattern fuzz/corpus/fuzz_pattern)

soak-fuzz-engine: soak-build-fuzz
	@$(call soak_part,$@ ($(ENGINE_RUNS) runs),ASAN_OPTIONS=$(FUZZ_ASAN) \
		./$(FUZZ_DIR)/fuzz/fuzz_engine -runs=$(ENGINE_RUNS) -timeout=10 \
		-artifact_prefix=$(FUZZ_DIR)/fuzz/fuzz_engine- $(FUZZ_DIR)/fuzz/work-corpus/fuzz_engine \
		fuzz/regressions/fuzz_engine fuzz/corpus/fuzz_engine)

soak-fuzz-memory-spinedit soak-fuzz-memory-stringgrid: soak-fuzz-memory-%: soak-build-fuzz
	@$(call soak_part,$@ ($(FUZZ_MEMORY_SECONDS) s),ASAN_OPTIONS=$(FUZZ_ASAN) \
		LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
		./$(FUZZ_DIR)/fuzz/fuzz_$*_memory $(FUZZ_MEMORY_SECONDS) fuzz/regressions/fuzz_$* \
		fuzz/corpus/fuzz_$*)

asan-test:
	$(DEPS) run test
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DLIFE_SANITIZE=ON $(TESTS_ONLY) $(CMAKE_ARGS)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# libFuzzer harnesses (clang, ASan + UBSan): fuzz each for FUZZ_SECONDS, then replay the saved
# crash inputs and seeds. New corpus entries stay in the build directory.
#
# ASan holds freed memory back in its quarantine, 256 MiB by default, to catch late uses; the
# widget harnesses free a window's worth of objects per input, so a long run's resident memory
# climbs by that much and more (redzones, size classes). 16 MiB still covers what an input frees
# (fuzz_stringgrid: 10.7 MiB at most). After every input the widget harnesses empty the
# quarantine and give the free pages back (fuzz/fuzzsupport.h).
# ASan also keeps the call stack of every allocation and free, each distinct one for good; Qt is
# built without frame pointers, so past the first frame in Qt a stack is whatever the registers
# held, nearly every one distinct, and that store grew by 34 MiB a minute (fuzz_spinedit). Two frames (the
# allocation function and its caller) are all that unwinding yields reliably here; the stack of
# the faulty access itself is still unwound in full (see fuzz/README.md).
FUZZ_SECONDS ?= 60
FUZZ_ASAN    ?= quarantine_size_mb=16:malloc_context_size=2
FUZZERS      := fuzz_spinedit fuzz_stringgrid fuzz_pattern fuzz_engine

fuzz:
	$(DEPS) run fuzz
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLIFE_FUZZ=ON -DLIFE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZERS)
	set -e; for f in $(FUZZERS); do \
		mkdir -p $(FUZZ_DIR)/fuzz/work-corpus/$$f; \
		LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
		ASAN_OPTIONS=$(FUZZ_ASAN) \
		./$(FUZZ_DIR)/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
			-artifact_prefix=$(FUZZ_DIR)/fuzz/$$f- \
			$(FUZZ_DIR)/fuzz/work-corpus/$$f fuzz/regressions/$$f fuzz/corpus/$$f; \
	done
	cd $(FUZZ_DIR) && ctest --output-on-failure -L fuzz

# The tree's hygiene (scripts/lint): the build with warnings as errors, clang-format over every
# C++ source, clang-tidy (.clang-tidy) over the build's sources and, once `make fuzz` has
# configured its build, over the fuzz harnesses. Leaves LIFE_WERROR on in $(BUILD_DIR).
lint:
	$(DEPS) run test bench lint
	$(CONFIGURE) -DBUILD_TESTING=ON -DLIFE_BUILD_BENCH=ON -DLIFE_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	JOBS=$(JOBS) ./scripts/lint $(BUILD_DIR) $(FUZZ_DIR)

# The Debian package, from a Release build with Debian's hardening flags, written to
# $(BUILD_DIR)/life_<version>_<arch>.deb.
package: package-deps
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
		-DLIFE_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS="$(call buildflags,CPPFLAGS) $(call buildflags,CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$(call buildflags,LDFLAGS)" $(CMAKE_ARGS)
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -D CPACK_OUTPUT_FILE_PREFIX=$(abspath $(BUILD_DIR))

buildflags = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))

.PHONY: package-deps
package-deps:
	$(DEPS) run package

# lintian, the desktop entry's and the metainfo's validators, and the files of the package and
# of an install into a temporary prefix.
check-package: package
	./scripts/check-package $(PACKAGE_DIR) $(BUILD_DIR)

# The program heard through the real Orca screen reader: a table of key steps and the phrases Orca
# must speak for each (tests/orca-steps.tsv), in a private session on Xvfb.
orca-check:
	$(DEPS) run orca
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target life
	./scripts/orca-check ./$(BUILD_DIR)/src/life tests/orca-steps.tsv

icons:
	$(DEPS) icons
	./scripts/render-icons

# The main window's screenshots in doc/, on a private X server.
screenshots:
	$(DEPS) run screenshots
	$(CONFIGURE) $(PROGRAM_ONLY)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target life
	./scripts/screenshots ./$(BUILD_DIR)/src/life doc

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(PACKAGE_DIR)
