#!/bin/sh
# The VM's first process once its root is the machine's own (read-only), with the run's
# folder writable: mounts what a system has, starts udev as a desktop has it, runs each case
# of the plan in a folder of its own, writes its exit status there, and powers off.
#
#   guest.sh PLAN      (PLAN sets RUN_DIR, SOURCE, TOOLS, VANTREL and CASES)
set -u
. "$1"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs -o mode=0755 tmpfs /run
ln -sf /proc/self/fd /dev/fd
export HOME=/run/vm/home TMPDIR=/run/vm/tmp XDG_RUNTIME_DIR=/run/vm/runtime LANG=C.UTF-8
export SOURCE TOOLS VANTREL
mkdir -p "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 0777 "$TMPDIR"
chmod 0700 "$XDG_RUNTIME_DIR"

# Without udev's daemon the library's monitor hears of no Remote that comes later.
/lib/systemd/systemd-udevd --daemon >"$RUN_DIR/udevd.log" 2>&1 ||
    echo "vantrel-vm: udevd did not start" >/dev/console

# Each case in a process group of its own, so that whatever it leaves running, or all of it
# when it takes too long, is stopped before the next.
for case in $CASES; do
    out=$RUN_DIR/$case
    mkdir -p "$out"
    echo "vantrel-vm: case $case" >/dev/console
    started=$(date +%s)
    (cd "$out" && exec setsid bash "$SOURCE/tests/vm/cases/$case.sh" >log 2>&1) &
    group=$!
    limit=$(($(date +%s) + ${CASE_TIMEOUT:-300}))
    while kill -0 "$group" 2>/dev/null && [ "$(date +%s)" -lt "$limit" ]; do sleep 0.2; done
    if kill -0 "$group" 2>/dev/null; then
        echo "the case took more than ${CASE_TIMEOUT:-300} s and was stopped" >>"$out/log"
        kill -TERM -- "-$group" 2>/dev/null
        sleep 5
    fi
    wait "$group"
    echo $? >"$out/status"
    kill -KILL -- "-$group" 2>/dev/null
    echo "vantrel-vm: case $case: $(cat "$out/status") ($(($(date +%s) - started)) s)" >/dev/console
done
udevadm control --exit 2>/dev/null
sync
echo "vantrel-vm: finished" >/dev/console
# The machine's static busybox: its own poweroff wants a running systemd.
/bin/busybox poweroff -f
