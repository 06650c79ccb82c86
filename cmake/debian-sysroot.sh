#!/bin/bash
# The target's libraries for a cross build: Debian's packages for another architecture,
# fetched by apt into a folder of the build's own and unpacked there, never installed.
#
#   cmake/debian-sysroot.sh ARCH DIR "LIBRARIES" "DEV_PACKAGES"
#
# LIBRARIES      runtime packages, unpacked with everything they depend on: what the programs
#                load under qemu-user (qemu -L DIR) and what the linker resolves in DIR
# DEV_PACKAGES   headers, .pc files, CMake files and link-time .so names, unpacked alone:
#                their own -dev dependencies are for static linking, which the build does not do
#
# Why not install ARCH's -dev packages: a Multi-Arch: same package co-installs only at the very
# version of its native twin, so on any machine whose packages are older than the archive's,
# installing one upgrades native packages (libc6 among them), and libxwiimote-dev is not
# Multi-Arch: same at all, so its ARCH twin would remove the native one. This folder leaves the
# machine's packages as they are; apt checks every package it fetches against the signed
# archive indexes. DIR/DEBIAN/ holds the symbols and shlibs files of the packages, where
# dpkg-shlibdeps looks for libraries that no installed package owns.
#
# Needs apt and dpkg-deb only, and no root. Fetches again, into DIR made anew, only when the
# lists change; a DIR this script did not make is left alone.
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 ARCH DIR \"LIBRARIES\" \"DEV_PACKAGES\"" >&2
    exit 2
fi
arch=$1
root=$(realpath -m "$2") # apt takes its folders from /
read -r -a libraries <<<"$3"
read -r -a dev_packages <<<"$4"
wanted="$arch | ${libraries[*]} | ${dev_packages[*]}"
if [ -f "$root/.fetched" ] && [ "$(cat "$root/.fetched")" = "$wanted" ]; then
    exit 0
fi

if [ -d "$root" ] && [ ! -f "$root/.sysroot" ] && [ -n "$(ls -A "$root")" ]; then
    echo "$0: $root holds files this script did not put there: name another folder" >&2
    exit 2
fi
rm -rf "$root"
mkdir -p "$root"
touch "$root/.sysroot"
apt_dir=$root/.apt
mkdir -p "$root/DEBIAN" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" \
    "$apt_dir/log" "$apt_dir/dev"
: >"$apt_dir/status"
# apt downloads as its own unprivileged user when run as root.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$apt_dir/dev"; fi

# The machine's sources and keys, the rest apart: an empty package database, so that apt
# resolves the dependencies of LIBRARIES as for a new ARCH machine.
apt=(apt-get -q -y
    -o Dir::State="$apt_dir/state" -o Dir::State::status="$apt_dir/status"
    -o Dir::Cache="$apt_dir/cache" -o Dir::Log="$apt_dir/log"
    -o APT::Architecture="$arch" -o APT::Architectures="$arch" -o Debug::NoLocking=true)
fail() {
    echo "$0: $1 (see the messages above); check the network and the machine's apt sources" >&2
    exit 1
}
"${apt[@]}" update || fail "apt cannot fetch the $arch package lists"
"${apt[@]}" install --download-only --no-install-recommends "${libraries[@]}" ||
    fail "apt cannot fetch the $arch libraries: ${libraries[*]}"
(cd "$apt_dir/dev" && "${apt[@]}" download "${dev_packages[@]}") ||
    fail "apt cannot fetch the $arch development packages: ${dev_packages[*]}"

shopt -s nullglob
for deb in "$apt_dir"/cache/archives/*.deb "$apt_dir"/dev/*.deb; do
    dpkg-deb -x "$deb" "$root"
    for info in symbols shlibs; do
        if dpkg-deb --info "$deb" "$info" >"$apt_dir/$info" 2>/dev/null; then
            cat "$apt_dir/$info" >>"$root/DEBIAN/$info"
        fi
    done
done
# A link to an absolute path would leave the folder (libz.so names /lib/...): keep it inside.
find "$root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    ln -sfnr "$root$(readlink "$link")" "$link"
done
rm -rf "$apt_dir"
echo "$wanted" >"$root/.fetched"
echo "$arch libraries unpacked in $root"
