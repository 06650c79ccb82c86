# The front door: `make test` and `make run` set up everything they need on Debian 12.

BUILD      ?= build
TEST_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

PACKAGES := cmake g++ make pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev \
	libsdl2-dev libx11-dev libxwiimote-dev \
	xvfb xauth xdotool x11-apps imagemagick

.PHONY: all deps build test run demo bench clean

all: build

# Installs only what is missing, through sudo when not root.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(TEST_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_TESTS=ON

test: deps $(TEST_BUILD)/CMakeCache.txt
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# Replays the bundled demo session headless and writes its final picture.
demo: build
	$(BUILD)/vantrel --headless --script examples/demo.vscript --screenshot $(BUILD)/demo.png
	@echo "The demo's final picture is in $(BUILD)/demo.png"

# Opens the window when there is a display to open it on; otherwise says why and replays the
# demo headless instead.
run: build
	@if why=$$($(BUILD)/vantrel --check-display 2>/dev/null); then \
	  echo "$$why"; \
	  $(BUILD)/vantrel; \
	else \
	  echo "$$why"; \
	  echo "No window, so replaying the demo headless instead."; \
	  $(MAKE) --no-print-directory demo; \
	fi

# The figures: the window's (idle CPU on the title screen at 60 Hz under Xvfb, the time of
# one GRRLIB_Render), then the headless frame in each situation against the floor, lesson
# replay, start-up and memory. BENCH_BASELINE=path/to/vantrel puts the figures of another
# build (say, one of an earlier commit) beside this build's.
BENCH_BASELINE ?=
bench: build
	bench/idle_cpu.sh $(BUILD) 10
	@echo
	$(BUILD)/bench/bench_frames $(if $(BENCH_BASELINE),before=$(BENCH_BASELINE) after=)$(BUILD)/vantrel

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
