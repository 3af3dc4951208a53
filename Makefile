# Everything a new machine needs: `make run` and `make test` install the Debian packages,
# configure, build and then start the editor or run every test.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
# Line tables only by default; a build folder of its own with DEBUG_INFO=-g has full debug
# information, e.g. `make test BUILD=build-g DEBUG_INFO=-g`.
DEBUG_INFO ?= -g1
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build test run bench clean format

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

run: build
	$(BUILD)/zenvarit40/zenvarit40 "$(BUILD)/zenvarit40/Beispiele/Schalter und Lampe.prj"

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b; done
	@bench/program_rate.sh $(BUILD)/bench/bench_step $(BUILD)/zenvarit40/zenvarit40

format:
	find platform core frontpanel components instruments hardware app tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format -i

clean:
	rm -rf $(BUILD)
