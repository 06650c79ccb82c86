#!/bin/bash
# Debian 12's own kernel for the tests in the VM: the package that linux-image-amd64 names,
# fetched by apt into a folder of the build's own and unpacked there, never installed. Kept:
# the kernel and, in the order they load, the modules the tests need (the 9p file system over
# virtio, uhid, hid-wiimote, evdev, uinput) with everything they depend on.
#
#   tests/vm/kernel.sh DIR
#
# DIR/vmlinuz, DIR/modules/*.ko, DIR/modules/order, DIR/package (name and version). Fetches
# again, into DIR made anew, only when the list of modules changes; a DIR this script did not
# make is left alone. Needs apt, dpkg-deb and kmod's depmod and modprobe, and no root.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
dir=$(realpath -m "$1")
modules=(virtio_pci 9pnet_virtio 9p uhid hid-wiimote evdev uinput)
wanted="linux-image-amd64 | ${modules[*]}"
if [ -f "$dir/.fetched" ] && [ "$(cat "$dir/.fetched")" = "$wanted" ]; then
    exit 0
fi
if [ -d "$dir" ] && [ ! -f "$dir/.kernel" ] && [ -n "$(ls -A "$dir")" ]; then
    echo "$0: $dir holds files this script did not put there: name another folder" >&2
    exit 2
fi
rm -rf "$dir"
mkdir -p "$dir/modules"
touch "$dir/.kernel"
work=$dir/.work
mkdir -p "$work/state/lists/partial" "$work/cache/archives/partial" "$work/log" "$work/deb"
: >"$work/status"
# apt downloads as its own unprivileged user when run as root.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work/deb"; fi

# The machine's sources and keys, with package lists of our own: fresh ones, and the
# machine's left as they are.
options=(-o Dir::State="$work/state" -o Dir::State::status="$work/status"
    -o Dir::Cache="$work/cache" -o Dir::Log="$work/log" -o Debug::NoLocking=true)
fail() {
    echo "$0: $1 (see the messages above); check the network and the machine's apt sources" >&2
    exit 1
}
apt-get -q -y "${options[@]}" update || fail "apt cannot fetch the package lists"
package=$(apt-cache "${options[@]}" depends linux-image-amd64 |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
[ -n "$package" ] || fail "the package lists name no kernel for linux-image-amd64"
(cd "$work/deb" && apt-get -q -y "${options[@]}" download "$package") ||
    fail "apt cannot fetch $package"

deb=$(ls "$work"/deb/*.deb)
dpkg-deb -x "$deb" "$work/tree"
release=$(ls "$work/tree/lib/modules")
cp "$work/tree/boot/vmlinuz-$release" "$dir/vmlinuz"
depmod -b "$work/tree" "$release"
for module in "${modules[@]}"; do
    modprobe -d "$work/tree" -S "$release" --show-depends "$module" ||
        fail "$package has no module $module"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' | while read -r path; do
    cp "$path" "$dir/modules/"
    basename "$path" >>"$dir/modules/order"
done
dpkg-deb -f "$deb" Package Version >"$dir/package"
rm -rf "$work"
echo "$wanted" >"$dir/.fetched"
echo "$package ($release) unpacked in $dir"
