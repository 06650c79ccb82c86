# The Debian package: the files the install rules put in place, nothing more, with its
# dependencies found by dpkg-shlibdeps so that apt can resolve them on any Debian machine.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "interactive whiteboard from a TV, two Wii Remotes and an IR pen")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vantrel turns a TV or a projector into an interactive whiteboard. One Wii
Remote is set up so that its infrared camera watches the screen, and you draw
with a pen that has an infrared LED in its tip. Vantrel finds the pen's light,
ignores the lights that were there before, and maps the camera's view onto
the picture through a four-point calibration. It draws in twelve colours with
three tools. Or the pen is the computer's pointer over the whole screen, in
every program, through a virtual input device (uinput) or X11's XTest.

The Remotes are read through the kernel's hid-wiimote driver; a udev rule lets
the user at the screen use them. Without Remotes the mouse plays the pen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Pairing the Remotes takes BlueZ; a machine that only replays scripts does without it.
# SDL's kmsdrm driver (a board with no desktop) draws through EGL: it opens libEGL.so.1 and a
# GL library (libOpenGL.so.0 without X) and fails without them, and Mesa's DRI drivers do the
# drawing. SDL loads them at run time, so dpkg-shlibdeps cannot find them; a desktop has them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, libegl1, libopengl0, libgl1-mesa-dri")
# Makes the system user of the example systemd unit (see vantrel.sysusers).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/postinst)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The architecture the programs are built for, which is the build machine's only when not
# cross-compiling.
if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
        OUTPUT_VARIABLE target_triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(
        COMMAND dpkg-architecture --host-type ${target_triplet} --query DEB_HOST_ARCH
        OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
else()
    execute_process(COMMAND dpkg --print-architecture
        OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT deb_arch)
    message(FATAL_ERROR "dpkg cannot name the Debian architecture of this build: install "
                        "Debian's dpkg-dev (make deps installs everything the build needs)")
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})

if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps reads the programs with the target's objdump and looks for their libraries
    # among the target's: in the sysroot first, whose DEBIAN/ folder holds the symbols and
    # shlibs files of the packages it was unpacked from (see cmake/debian-sysroot.sh).
    set(host_arch_script ${CMAKE_BINARY_DIR}/cpack-host-arch.cmake)
    file(WRITE ${host_arch_script} "set(ENV{DEB_HOST_ARCH} ${deb_arch})\n")
    set(CPACK_PROJECT_CONFIG_FILE ${host_arch_script})
    if(CMAKE_SYSROOT)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
            ${CMAKE_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE}
            ${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
    endif()
endif()

include(CPack)
