# The front door: `make test` and `make run` set up everything they need on Debian 12.

BUILD      ?= build
TEST_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
# How long `make fuzz` runs each target, in seconds (`make test` gives each about 20).
SECONDS    ?= 300

PACKAGES := cmake g++ make pkg-config clang-format \
	libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev \
	libsdl2-dev libx11-dev libxwiimote-dev libsdbus-c++-dev \
	xvfb xauth xdotool x11-apps imagemagick dbus python3-dbusmock \
	librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream man-db systemd \
	clang-14 libclang-rt-14-dev libfuzzer-14-dev python3

.PHONY: all deps build test run demo bench package install fuzz fuzz-build soak clean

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
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_TESTS=ON -DVANTREL_WERROR=ON

# The suite includes a short run of each fuzz target (fuzz/run.sh), built beside it.
test: deps $(TEST_BUILD)/CMakeCache.txt fuzz-build
	cmake -S . -B $(TEST_BUILD) -DVANTREL_FUZZ_BUILD=$(abspath $(FUZZ_BUILD)) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets: clang's libFuzzer with AddressSanitizer and UBSan, in a folder of their
# own.
$(FUZZ_BUILD)/CMakeCache.txt: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON

fuzz-build: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Runs every fuzz target for $(SECONDS) seconds, one after another (FUZZ_WORKERS=N for N
# processes each).
fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(SECONDS)

# A million headless frames with the camera Remote coming and going mid-stroke: frames a
# second and memory (a benchmark, not a test).
soak: build
	/usr/bin/python3 tools/soak.py $(BUILD)/vantrel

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

# The window's figures: idle CPU on the title screen at 60 Hz under Xvfb, the time of one
# GRRLIB_Render, and how many frames pass from the pen's sample to the picture showing it.
bench: build
	bench/idle_cpu.sh $(BUILD) 10
	bench/latency.sh $(BUILD) 5

# The Debian package, built in a Release tree of its own: build/vantrel_<version>_<arch>.deb.
package: deps
	packaging/build-deb.sh $(BUILD)/release $(BUILD)

# Installs under PREFIX (default /usr/local), staged under DESTDIR when one is given.
install: deps $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD)
