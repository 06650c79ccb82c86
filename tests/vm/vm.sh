#!/bin/bash
# Runs cases of tests/vm/cases/ in a VM: Debian 12's own kernel under qemu (KVM when it works,
# software emulation otherwise), the machine's root shared read-only over 9p so that the
# build tree's programs run there unchanged, and a tiny initramfs that loads the modules,
# runs the cases one after another and powers off. Then each case's host half, if it has one,
# runs here on what the VM left.
#
#   tests/vm/vm.sh --kernel DIR --out DIR --tools DIR --vantrel PROGRAM CASE...
#   tests/vm/vm.sh --kernel DIR --probe        (DIR/../accelerator: kvm or tcg, once)
#
# --kernel   what tests/vm/kernel.sh unpacked (make deps-vm)
# --out      the run's folder, made anew: a folder per case with its files, `log` and `status`
# --tools    where vm-remote, vm-evdev and vm-uinput are
# --vantrel  the program under test
# A case is cases/NAME.sh, run in the VM as root in its folder; cases/NAME.host.sh, when
# there, runs here afterwards in the same folder. Both see SOURCE, TOOLS and VANTREL.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
kernel="" out="" tools="" vantrel="" probe=false cases=()
while [ $# -gt 0 ]; do
    case $1 in
    --kernel) kernel=$(realpath -m "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --tools) tools=$(realpath -m "$2"); shift 2 ;;
    --vantrel) vantrel=$(realpath -m "$2"); shift 2 ;;
    --probe) probe=true; shift ;;
    -*) echo "$0: no such option: $1" >&2; exit 2 ;;
    *) cases+=("$1"); shift ;;
    esac
done

fail() {
    echo "$0: $*" >&2
    exit 1
}

running() {
    kill -0 "$1" 2>/dev/null
}

[ -f "$kernel/vmlinuz" ] && [ -f "$kernel/modules/order" ] ||
    fail "no kernel in ${kernel:-(none given)}: 'make deps-vm' fetches Debian's (make test does)"
for tool in qemu-system-x86_64:qemu-system-x86 cpio:cpio; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing: 'make deps' installs ${tool#*:}"
done
busybox=/bin/busybox
file -L "$busybox" 2>/dev/null | grep -q 'statically linked' ||
    fail "$busybox is not the static busybox: 'make deps' installs busybox-static"

# The initramfs: busybox, the modules in their order, and init.
make_initramfs() {
    local root=$1/initramfs
    rm -rf "$root"
    mkdir -p "$root/bin" "$root/modules"
    cp "$busybox" "$root/bin/busybox"
    cp "$kernel"/modules/* "$root/modules/"
    cp "$source_dir/tests/vm/init" "$root/init"
    chmod 0755 "$root/init"
    (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$1/initramfs.gz"
    rm -rf "$root"
}

# qemu_command ACCELERATOR RUN_DIR: the VM's command line in QEMU. The console goes to
# RUN_DIR/console.log.
qemu_command() {
    local accel=$1 run=$2 cpu=qemu64
    [ "$accel" = kvm ] && cpu=host
    QEMU=(qemu-system-x86_64 -nodefaults -no-user-config -display none -no-reboot
        -accel "$accel" -cpu "$cpu" -m 1024 -smp 2
        -serial "file:$run/console.log"
        -kernel "$kernel/vmlinuz" -initrd "$run/initramfs.gz"
        -append "console=ttyS0 quiet panic=-1"
        -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap
        -device virtio-9p-pci,fsdev=root,mount_tag=root
        -fsdev "local,id=run,path=$run,security_model=none,multidevs=remap"
        -device virtio-9p-pci,fsdev=run,mount_tag=run)
}

# KVM, when the machine has it and a guest really runs under it (on some machines a guest
# under KVM starts and then never gets as far as its first process); software emulation
# otherwise. Asked once, and kept beside the kernel.
accelerator_file=$(dirname "$kernel")/accelerator
probe_accelerator() {
    local run choice=tcg qemu waited=0
    if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
        run=$(mktemp -d)
        make_initramfs "$run"
        echo 'exit 0' >"$run/guest.sh"
        printf 'RUN_DIR=%q\nGUEST=%q\n' "$run" "$run/guest.sh" >"$run/plan"
        qemu_command kvm "$run"
        "${QEMU[@]}" >"$run/qemu.log" 2>&1 &
        qemu=$!
        # Under KVM the VM is up in a second or two; half a minute means it is going nowhere.
        while [ "$waited" -lt 150 ] && running "$qemu"; do
            if grep -q 'vantrel-vm: up' "$run/console.log" 2>/dev/null; then
                choice=kvm
                break
            fi
            sleep 0.2
            waited=$((waited + 1))
        done
        kill "$qemu" 2>/dev/null || true
        wait "$qemu" 2>/dev/null || true
        rm -rf "$run"
    fi
    echo "$choice" >"$accelerator_file"
}
if $probe; then
    [ -f "$accelerator_file" ] || probe_accelerator
    echo "the VM runs under $(cat "$accelerator_file") (as $accelerator_file says)"
    exit 0
fi
[ -f "$accelerator_file" ] || probe_accelerator
accel=$(cat "$accelerator_file")

[ ${#cases[@]} -gt 0 ] || fail "no case named"
[ -n "$out" ] && [ -x "$tools/vm-remote" ] && [ -x "$vantrel" ] ||
    fail "usage: $0 --kernel DIR --out DIR --tools DIR --vantrel PROGRAM CASE..."
for case in "${cases[@]}"; do
    [ -f "$source_dir/tests/vm/cases/$case.sh" ] || fail "no case $case in tests/vm/cases"
done
rm -rf "$out"
mkdir -p "$out"
make_initramfs "$out"
{
    printf 'RUN_DIR=%q\nGUEST=%q\n' "$out" "$source_dir/tests/vm/guest.sh"
    printf 'SOURCE=%q\nTOOLS=%q\nVANTREL=%q\n' "$source_dir" "$tools" "$vantrel"
    printf 'CASES=%q\n' "${cases[*]}"
} >"$out/plan"

started=$SECONDS
limit=$((120 + 300 * ${#cases[@]}))
qemu_command "$accel" "$out"
if ! timeout -k 10 "$limit" "${QEMU[@]}" >"$out/qemu.log" 2>&1; then
    echo "The VM did not run to its end (qemu $accel, at most $limit s):"
    cat "$out/qemu.log"
    tail -n 20 "$out/console.log" 2>/dev/null
fi
echo "VM ($accel): $((SECONDS - started)) s, $(grep -c 'vantrel-vm: case .*: ' "$out/console.log" || true) of ${#cases[@]} cases run"

export SOURCE=$source_dir TOOLS=$tools VANTREL=$vantrel
failed=0
for case in "${cases[@]}"; do
    dir=$out/$case
    status=$(cat "$dir/status" 2>/dev/null || echo "none")
    # The host half runs even after a failure in the VM, for what it can tell.
    if [ "$status" != none ] && [ -f "$source_dir/tests/vm/cases/$case.host.sh" ]; then
        if ! (cd "$dir" && bash "$source_dir/tests/vm/cases/$case.host.sh") >"$dir/host.log" 2>&1
        then
            [ "$status" != 0 ] || status="0 in the VM, $? on the host"
        fi
    fi
    if [ "$status" = 0 ]; then
        echo "PASS $case"
    else
        failed=$((failed + 1))
        echo "FAIL $case: status $status"
        for log in "$dir/log" "$dir/host.log"; do
            [ -s "$log" ] && sed "s|^|    |" "$log"
        done
    fi
done
[ "$failed" -eq 0 ] || {
    [ -s "$out/console.log" ] && { echo "The VM's console:"; sed "s|^|    |" "$out/console.log"; }
    exit 1
}
