# Entry points: `make run` builds and runs the demo, `make test` builds and runs every test.
BUILD    ?= build
JOBS     ?= $(shell nproc)
GENERATOR = $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_ARGS ?=

.PHONY: all deps configure build run test sanitize tsan bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/app/dravel examples/demo.qs

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_ARGS="-DQURELLO_SANITIZE=address,undefined"

tsan:
	@$(MAKE) --no-print-directory test BUILD=build-tsan CMAKE_ARGS="-DQURELLO_SANITIZE=thread"

bench:
	@scripts/install-deps --bench
	@$(MAKE) --no-print-directory build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	@bench/dravel_vs_lua.sh $(BUILD)

clean:
	@rm -rf build build-asan build-tsan
