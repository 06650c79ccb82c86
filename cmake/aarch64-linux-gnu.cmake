# Toolchain file: builds Vantrel for 64-bit ARM boards running Debian or Raspberry Pi OS
# (a Raspberry Pi 3, 4 or 5) on an x86 Debian 12 machine.
#
# Gives: Debian's aarch64 cross compiler, the board's libraries from CMAKE_SYSROOT (Debian's
# arm64 packages unpacked by cmake/debian-sysroot.sh: `make build-arm64` fetches them into
# build-arm64/sysroot, the default here), and qemu-aarch64 as the emulator that ctest and
# the tests run the programs through. Limits: the tests that need the build machine's own
# tools (the window's under Xvfb, pairing against a D-Bus mock) are left out. Needs
# g++-aarch64-linux-gnu and qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT CMAKE_SYSROOT)
    get_filename_component(CMAKE_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-arm64/sysroot" ABSOLUTE)
endif()
if(NOT EXISTS "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig")
    message(FATAL_ERROR "The arm64 libraries are not in ${CMAKE_SYSROOT}: `make build-arm64` "
                        "fetches them (or pass -DCMAKE_SYSROOT=DIR for a folder of your own)")
endif()

# Headers and libraries from the board's root only, the build machine's programs.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")

# -L: the board's dynamic loader and libraries are looked up in the root first.
find_program(VANTREL_QEMU_AARCH64 qemu-aarch64)
if(VANTREL_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${VANTREL_QEMU_AARCH64};-L;${CMAKE_SYSROOT}")
endif()
