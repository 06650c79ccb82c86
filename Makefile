# The front door: `make test` and `make run` set up everything they need on Debian 12.

BUILD      ?= build
TEST_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
# How long `make fuzz` runs each target, in seconds (`make test` gives each about 20).
SECONDS    ?= 300

# evilwm: the smallest window manager with full screen, which X alone has not, for the window
# tests' full-screen sessions.
PACKAGES := cmake g++ make pkg-config clang-format \
	libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev \
	libsdl2-dev libx11-dev libxwiimote-dev libsdbus-c++-dev libevdev-dev libxtst-dev \
	xvfb xauth xdotool x11-apps evilwm imagemagick dbus python3-dbusmock \
	librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream man-db systemd \
	clang-14 libclang-rt-14-dev libfuzzer-14-dev python3 \
	qemu-system-x86 busybox-static cpio kmod udev libevdev-dev

# The arm64 build (Raspberry Pi 3, 4 and 5, and other 64-bit ARM boards), cross-compiled: the
# cross compiler and qemu-user are installed like PACKAGES; the boards' libraries are Debian's
# arm64 packages, unpacked into ARM64_SYSROOT by cmake/debian-sysroot.sh and never installed,
# so that the machine's own packages stay as they are. ARM64_LIBRARIES come with what they
# depend on, ARM64_DEV_PACKAGES alone.
ARM64_BUILD        ?= build-arm64
ARM64_TEST_BUILD   ?= $(ARM64_BUILD)/test
ARM64_SYSROOT      := $(ARM64_BUILD)/sysroot
ARM64_PACKAGES     := g++-aarch64-linux-gnu qemu-user
ARM64_LIBRARIES    := libc6 libstdc++6 libpng16-16 libsdl2-2.0-0 libxwiimote2 libsdbus-c++1 \
	libbenchmark1debian libevdev2 libxtst6
ARM64_DEV_PACKAGES := libpng-dev zlib1g-dev libsdl2-dev libxwiimote-dev libudev-dev \
	libsdbus-c++-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
	libevdev-dev libxtst-dev libx11-dev libxext-dev libxi-dev x11proto-dev
ARM64_CMAKE = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
	-DCMAKE_SYSROOT=$(abspath $(ARM64_SYSROOT))

.PHONY: all deps build test run demo bench package install fuzz fuzz-build soak clean
.PHONY: deps-vm test-vm
.PHONY: deps-arm64 build-arm64 test-arm64 package-arm64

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

# The benchmarks are built (and held to the warnings) in the optimised arm64 test tree; under
# the sanitizers they would only be compiled.
$(TEST_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_TESTS=ON \
	  -DVANTREL_BENCH=OFF -DVANTREL_WERROR=ON

# The package_build tests compile while the other tests run, with half of the jobs (two of
# two or three), which ctest counts among its own.
PACKAGE_JOBS = $(shell j=$$(( $(JOBS) / 2 )); echo $$(( j >= 2 ? j : ($(JOBS) >= 2 ? 2 : 1) )))

# The suite includes a short run of each fuzz target (fuzz/run.sh), built beside it, and the
# cases that run Debian's own kernel in a VM (tests/vm/).
test: deps deps-vm $(TEST_BUILD)/CMakeCache.txt fuzz-build
	cmake -S . -B $(TEST_BUILD) -DVANTREL_FUZZ_BUILD=$(abspath $(FUZZ_BUILD)) \
	  -DVANTREL_PACKAGE_JOBS=$(PACKAGE_JOBS) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-arm64

# Debian 12's kernel for the tests in the VM, unpacked into the test build's folder and never
# installed; fetched once.
VM_KERNEL := $(TEST_BUILD)/vm/kernel
deps-vm: deps
	tests/vm/kernel.sh $(VM_KERNEL)

# The tests in the VM alone (about a minute), or some of their cases, in one VM:
# make test-vm CASES="05-tilted 07-uinput"
CASES ?=
test-vm: deps deps-vm $(TEST_BUILD)/CMakeCache.txt
	cmake --build $(TEST_BUILD) -j $(JOBS) --target vantrel vm-remote vm-evdev vm-uinput
	@if [ -n "$(CASES)" ]; then \
	  tests/vm/vm.sh --kernel $(VM_KERNEL) --out $(TEST_BUILD)/tests/vm/runs/chosen \
	    --tools $(TEST_BUILD)/tests/vm --vantrel $(TEST_BUILD)/vantrel $(CASES); \
	else \
	  cd $(TEST_BUILD) && ctest --output-on-failure -j 2 -R '^vm_'; \
	fi

# The cross compiler and qemu-user through deps' own rule (after deps: one apt at a time),
# then the boards' libraries.
deps-arm64: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(ARM64_PACKAGES)"
	cmake/debian-sysroot.sh arm64 $(ARM64_SYSROOT) "$(ARM64_LIBRARIES)" "$(ARM64_DEV_PACKAGES)"

$(ARM64_BUILD)/CMakeCache.txt: | deps deps-arm64
	cmake -S . -B $(ARM64_BUILD) $(ARM64_CMAKE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF

build-arm64: deps deps-arm64 $(ARM64_BUILD)/CMakeCache.txt
	cmake --build $(ARM64_BUILD) -j $(JOBS)

# The unit and headless end-to-end tests built for arm64 and run under qemu-aarch64, optimised
# as the package is; their pictures are compared with those of the tested x86 build.
$(ARM64_TEST_BUILD)/CMakeCache.txt: | deps deps-arm64
	cmake -S . -B $(ARM64_TEST_BUILD) $(ARM64_CMAKE) -DCMAKE_BUILD_TYPE=Release \
	  -DVANTREL_TESTS=ON -DVANTREL_BENCH=ON -DVANTREL_WERROR=ON \
	  -DVANTREL_NATIVE_PROGRAM=$(abspath $(TEST_BUILD))/vantrel

test-arm64: deps deps-arm64 $(TEST_BUILD)/CMakeCache.txt $(ARM64_TEST_BUILD)/CMakeCache.txt
	cmake --build $(TEST_BUILD) -j $(JOBS) --target vantrel
	cmake -S . -B $(ARM64_TEST_BUILD) -DVANTREL_PACKAGE_JOBS=$(PACKAGE_JOBS) >/dev/null
	cmake --build $(ARM64_TEST_BUILD) -j $(JOBS)
	cd $(ARM64_TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets: clang's libFuzzer with AddressSanitizer and UBSan, in a folder of their
# own.
$(FUZZ_BUILD)/CMakeCache.txt: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON

# The targets only: the programs and the package's files of this tree would go unused.
fuzz-build: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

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

# The figures: the window's (idle CPU on the title screen at 60 Hz under Xvfb, the time of
# one GRRLIB_Render, what a changed picture costs to upload, and how many frames pass from the
# pen's sample to the picture showing it), then the headless frame in each situation against
# the floor, lesson replay, the demo with --frames-dir, start-up and memory, and what a PNG
# costs and weighs for each use (the demo's frames as saves and as frames); then the desktop
# mode's (a camera sample to its pointer event, the CPU share with the pen away, the
# smoothing's jitter and lag).
# BENCH_BASELINE=path/to/vantrel puts the figures of another build (say, one of an earlier
# commit) beside this build's.
BENCH_BASELINE ?=
bench: build
	bench/idle_cpu.sh $(BUILD) 10
	bench/latency.sh $(BUILD) 5
	@echo
	$(BUILD)/bench/bench_frames $(if $(BENCH_BASELINE),before=$(BENCH_BASELINE) after=)$(BUILD)/vantrel
	@echo
	rm -rf $(BUILD)/bench-demo-frames
	$(BUILD)/vantrel --headless --script examples/demo.vscript --frames-dir $(BUILD)/bench-demo-frames
	$(BUILD)/bench/bench_png $(BUILD)/bench-demo-frames
	@echo
	bench/desktop.sh $(BUILD) 10
	@echo
	$(BUILD)/bench/bench_pen_filter

# The Debian package, built in a Release tree of its own: build/vantrel_<version>_<arch>.deb.
package: deps
	JOBS=$(JOBS) packaging/build-deb.sh $(BUILD)/release $(BUILD)

# The same package for arm64: build-arm64/vantrel_<version>_arm64.deb.
package-arm64: deps deps-arm64
	JOBS=$(JOBS) packaging/build-deb.sh $(ARM64_BUILD)/release $(ARM64_BUILD) $(ARM64_CMAKE)

# Installs under PREFIX (default /usr/local), staged under DESTDIR when one is given.
install: deps $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(ARM64_BUILD)
