# Everything a new machine needs: `make run` and `make test` install the Debian packages,
# configure, build and then start the editor or run every test. `make run` builds only the
# program and its program folder; `make test` (and `make build`) build everything, the test
# programs included.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
# Line tables only by default; a build folder of its own with DEBUG_INFO=-g has full debug
# information, e.g. `make test BUILD=build-g DEBUG_INFO=-g`.
DEBUG_INFO ?= -g1
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build test run bench fuzz clean format

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZEN_DEBUG_INFO=$(DEBUG_INFO)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD) --target zenvarit40 -j $(JOBS)
	$(BUILD)/zenvarit40/zenvarit40 "$(BUILD)/zenvarit40/Beispiele/Schalter und Lampe.prj"

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b; done
	@bench/program_rate.sh $(BUILD)/bench/bench_step $(BUILD)/zenvarit40/zenvarit40
	@bench/input_latency.sh $(BUILD)/pixel_latency $(BUILD)/zenvarit40/zenvarit40 "tests/e2e/fixtures/Input while running.prj"
	@bench/link_rate.sh $(BUILD)/zenvarit40/zenvarit40 tests/e2e/fixtures $(BUILD)/tcp_sink $(BUILD)/stubs

# The registry walk and the other hostile inputs, long, under the address and undefined-
# behaviour sanitizers, in a build folder of its own: every registered class and element kind
# with FUZZ_MUTATIONS mutated copies of each record, and FUZZ_FORMULAS random formulas. Then the
# program itself, built with the same sanitizers, has every command tried on every shipped
# example (the crawl); a fault the sanitizers find there ends the program and fails its case.
FUZZ_BUILD     ?= build-fuzz
FUZZ_MUTATIONS ?= 300
FUZZ_FORMULAS  ?= 100000
FUZZ_SEED      ?= 52
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZEN_DEBUG_INFO=$(DEBUG_INFO) -DZEN_SANITIZE=ON
	cmake --build $(FUZZ_BUILD) --target zen_walk_tests program_folder zenvarit40 crawl_targets crawl_x wm_close project_facts box_texts -j $(JOBS)
	cd $(FUZZ_BUILD) && env QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=0:max_allocation_size_mb=2048:hard_rss_limit_mb=4096 \
	    UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	    ZEN_WALK_SEED=$(FUZZ_SEED) ZEN_WALK_MUTATIONS=$(FUZZ_MUTATIONS) ZEN_WALK_FORMULAS=$(FUZZ_FORMULAS) \
	    ZEN_WALK_FILE_MUTATIONS=$(FUZZ_MUTATIONS)0 ZEN_WALK_PREFIX_STEP=1 ZEN_WALK_MAX_CUTS=0 ZEN_WALK_SECONDS=300 \
	    ctest -R 'Walk\.' --output-on-failure -j $(JOBS)
	cd $(FUZZ_BUILD) && env \
	    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=0:max_allocation_size_mb=2048:hard_rss_limit_mb=4096 \
	    UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	    ctest -R '^e2e\.crawl\.' --output-on-failure -j $(JOBS)

format:
	find platform core frontpanel components instruments hardware app tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format -i

clean:
	rm -rf $(BUILD)
