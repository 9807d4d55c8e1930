# Quick start: `make run` and `make test`.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench asan-test clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/life

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	./$(BUILD_DIR)/bench/life_bench
	./$(BUILD_DIR)/bench/startup_bench

# Long run, not part of `make test`: the differential test with 100,000 random sequences, then
# the soak benchmark (fails when the resident memory grows by 1 MiB or more).
.PHONY: soak
soak: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tst_differential life_soak
	cd $(BUILD_DIR)/tests && runtime=$$(mktemp -d) && \
		QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$$runtime QTEST_FUNCTION_TIMEOUT=86400000 \
		LIFE_DIFF_SEQUENCES=100000 ./tst_differential; status=$$?; rm -rf $$runtime; exit $$status
	QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/life_soak

asan-test: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DLIFE_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)

# libFuzzer harnesses (clang, ASan + UBSan): fuzz each for FUZZ_SECONDS, then replay the saved
# crash inputs and seeds. New corpus entries stay in the build directory.
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS      := fuzz_spinedit fuzz_stringgrid

.PHONY: fuzz
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLIFE_FUZZ=ON -DLIFE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZERS)
	set -e; for f in $(FUZZERS); do \
		mkdir -p $(FUZZ_DIR)/fuzz/work-corpus/$$f; \
		LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
		./$(FUZZ_DIR)/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
			-artifact_prefix=$(FUZZ_DIR)/fuzz/$$f- \
			$(FUZZ_DIR)/fuzz/work-corpus/$$f fuzz/regressions/$$f fuzz/corpus/$$f; \
	done
	cd $(FUZZ_DIR) && ctest --output-on-failure -L fuzz
