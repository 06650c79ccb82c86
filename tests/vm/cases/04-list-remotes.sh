# --list-remotes: each Remote's path, kind and Bluetooth address, and its battery level as
# its status report gives it then: a Wii Remote and a Wii Remote Plus.
. "$SOURCE/tests/vm/lib.sh"

remote_start first
remote_start plus --model gen20
remote first battery 200
remote plus battery 100
remote_ready first
remote_ready plus

expect_listed() {
    "$VANTREL" --list-remotes >list.out 2>&1 || fail "--list-remotes failed: $(cat list.out)"
    grep -qxF "$(remote_path first)  Wii Remote  00:1F:32:00:00:01  battery $1%" list.out &&
        grep -qxF "$(remote_path plus)  Wii Remote Plus  00:1F:32:00:00:02  battery $2%" list.out ||
        fail "--list-remotes said: $(cat list.out)"
}
expect_listed 78 39
remote first battery 50
expect_listed 19 39
