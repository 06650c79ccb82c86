#!/bin/bash
# Checks a Vantrel .deb with the tools Debian checks packages with, then unpacks it into a
# scratch root and runs what it holds. Every check runs; the status is 1 if any failed.
#
#   packaging/check-deb.sh [--emulator COMMAND] [--same-pictures-as PROGRAM] DEB
#
# --emulator COMMAND      runs the packaged programs through COMMAND (word-split), for a
#                         package built for another architecture
# --same-pictures-as PROG replays the demo with the packaged program and with PROG (a
#                         tested build), and requires the same final picture from both
set -uo pipefail

usage() {
    echo "usage: $0 [--emulator COMMAND] [--same-pictures-as PROGRAM] DEB" >&2
    exit 2
}
emulator=()
reference=""
while [ $# -gt 1 ]; do
    case $1 in
        --emulator) read -r -a emulator <<<"$2"; shift 2 ;;
        --same-pictures-as) reference=$2; shift 2 ;;
        *) usage ;;
    esac
done
[ $# -eq 1 ] || usage
deb=$1
if [ ! -f "$deb" ]; then
    echo "$0: no package at $deb: build it with 'make package'" >&2
    exit 1
fi

failures=0
pass() { echo "ok:   $*"; }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # DESCRIPTION COMMAND...: passes when COMMAND succeeds
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
control=$scratch/control
if ! dpkg-deb -x "$deb" "$root" || ! dpkg-deb -e "$deb" "$control"; then
    echo "$0: dpkg-deb cannot unpack $deb" >&2
    exit 1
fi
field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
# Without LD_LIBRARY_PATH, so that only the libraries the dependencies bring are found.
run() { env -u LD_LIBRARY_PATH "${emulator[@]}" "$@"; }

echo "== the control fields"
check "Package is vantrel" test "$(field Package)" = vantrel
check "Section is education" test "$(field Section)" = education
recommended=$(field Recommends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
check "Recommends bluez (for pairing)" grep -qx bluez <<<"$recommended"
# What SDL's kmsdrm driver opens at run time to make its window: the EGL loader, a GL library
# and Mesa's drivers.
for package in libegl1 libopengl0 libgl1-mesa-dri; do
    check "Recommends $package (for a window on a board with no desktop)" grep -qx "$package" <<<"$recommended"
done
for library in libc6 libsdl2-2.0-0 libxwiimote2 libpng16-16 libevdev2; do
    check "Depends names $library (found by dpkg-shlibdeps)" grep -q "\b$library (>=" <<<"$(field Depends)"
done
# libXtst's package says no version for its library.
check "Depends names libxtst6 (found by dpkg-shlibdeps)" \
    grep -Eq "(^|, )libxtst6( \(|,|$)" <<<"$(field Depends)"
check "Maintainer is a name and an address" grep -Eq '^[^<]+ <[^@ ]+@[^> ]+\.[^> ]+>$' <<<"$(field Maintainer)"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"
check "lintian reports no errors and no warnings" test $? -eq 0

echo "== the files"
shopt -s nullglob
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
shopt -u nullglob
check "one AppStream file in usr/share/metainfo" test ${#metainfo[@]} -eq 1
expected=(
    usr/bin/vantrel usr/bin/vantrel-alt
    usr/lib/udev/rules.d/70-vantrel-wiimote.rules usr/lib/udev/rules.d/70-vantrel-uinput.rules
    usr/lib/sysusers.d/vantrel.conf
    usr/share/applications/vantrel.desktop usr/share/applications/vantrel-pen.desktop
    usr/share/icons/hicolor/scalable/apps/vantrel.svg
    usr/share/man/man1/vantrel.1.gz usr/share/man/man1/vantrel-alt.1.gz
    usr/share/doc/vantrel/README.md usr/share/doc/vantrel/copyright
    usr/share/doc/vantrel/docs/using.md usr/share/doc/vantrel/docs/hardware.md
    usr/share/doc/vantrel/docs/command-line.md usr/share/doc/vantrel/docs/developing.md
    usr/share/doc/vantrel/docs/images/board.png usr/share/doc/vantrel/docs/images/test-screen.png
    usr/share/doc/vantrel/changelog.gz
    usr/share/doc/vantrel/examples/demo.vscript usr/share/doc/vantrel/examples/vantrel.service
)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/vantrel.png"); done
for path in "${expected[@]}"; do check "$path" test -e "$root/$path"; done
for size in "${sizes[@]}"; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/vantrel.png
    check "the ${size}x${size} icon is $size x $size pixels" \
        grep -q "PNG image data, $size x $size," <<<"$(file -b "$png")"
done

echo "== owners, permissions and checksums"
# dpkg-deb -c: mode, owner/group, size, date, time, path
listing=$(dpkg-deb -c "$deb")
bad_owner=$(awk '$2 != "root/root"' <<<"$listing")
check "every file belongs to root:root" test -z "$bad_owner"
bad_mode=$(awk '{ path = $6; mode = $1
    if (mode ~ /^l/) next
    want = (mode ~ /^d/ || path ~ /^\.\/usr\/bin\/[^\/]+$/) ? "rwxr-xr-x" : "rw-r--r--"
    if (substr(mode, 2) != want) print }' <<<"$listing")
check "directories and programs 0755, other files 0644" test -z "$bad_mode"
[ -z "$bad_owner$bad_mode" ] || printf '%s\n' "$bad_owner" "$bad_mode"
check "md5sums match every file" bash -c "cd '$root' && md5sum --check --quiet '$control/md5sums'"
files_in_package=$(cd "$root" && find . -type f | wc -l)
check "md5sums lists all $files_in_package files" test "$(wc -l <"$control/md5sums")" -eq "$files_in_package"

echo "== the menu entries and the AppStream metadata"
for entry in vantrel vantrel-pen; do
    desktop=$root/usr/share/applications/$entry.desktop
    report=$(desktop-file-validate "$desktop" 2>&1)
    status=$?
    [ -n "$report" ] && echo "$report"
    check "desktop-file-validate finds no error or warning in $entry.desktop" \
        test $status -eq 0 -a -z "$(grep -E 'error:|warning:' <<<"$report")"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    check "$entry.desktop starts a program the package holds ($exec_program)" \
        test -x "$root/usr/bin/$exec_program"
    check "$entry.desktop's icon is in the package ($icon)" \
        test -e "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg"
done
pen_exec=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/vantrel-pen.desktop")
check "the second entry starts the desktop mode (got '$pen_exec')" test "$pen_exec" = "vantrel --desktop"
rule=$root/usr/lib/udev/rules.d/70-vantrel-uinput.rules
check "the uinput rule gives /dev/uinput to the user at the screen and to the input group" \
    grep -Eq '^KERNEL=="uinput", SUBSYSTEM=="misc", .*TAG\+="uaccess", GROUP="input", MODE="0660"' "$rule"
if [ ${#metainfo[@]} -eq 1 ]; then
    appstreamcli validate --no-net "${metainfo[0]}"
    check "appstreamcli validate --no-net passes" test $? -eq 0
    check "the AppStream metadata launches the menu entry" \
        grep -q '<launchable type="desktop-id">vantrel.desktop</launchable>' "${metainfo[0]}"
    check "the AppStream metadata's newest release is $version" \
        grep -q "<release version=\"$version\"" "${metainfo[0]}"
fi

echo "== the unpacked programs"
for program in vantrel vantrel-alt; do
    out=$(run "$root/usr/bin/$program" --version 2>&1)
    check "$program --version prints '$program $version' (got '$out')" test "$out" = "$program $version"
done
help=$(run "$root/usr/bin/vantrel" --help 2>&1)
check "vantrel --help runs" test $? -eq 0 -a -n "$help"

echo "== the manual page"
page=$scratch/vantrel.1
zcat "$root/usr/share/man/man1/vantrel.1.gz" >"$page"
check "vantrel-alt's page is vantrel's" \
    test "$(readlink "$root/usr/share/man/man1/vantrel-alt.1.gz")" = vantrel.1.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
check "man renders it without warnings" test -z "$warnings"
[ -z "$warnings" ] || echo "$warnings"
help_options=$(grep -oE '^ +(-[a-z],)?--[a-z][a-z0-9-]*' <<<"$help" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' | sed 's/\\-/-/g' |
    grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
check "vantrel --help lists its options" test -n "$help_options"
missing=$(comm -23 <(echo "$help_options") <(echo "$page_options") | paste -sd ' ' -)
extra=$(comm -13 <(echo "$help_options") <(echo "$page_options") | paste -sd ' ' -)
check "the manual page has every option of --help${missing:+ (missing: $missing)}" test -z "$missing"
check "the manual page has no option --help lacks${extra:+ (extra: $extra)}" test -z "$extra"
while read -r path; do
    check "the file the manual page names is in the package: $path" test -e "$root$path"
done < <(sed -n '/^\.SH FILES/,/^\.SH /p' "$page" | sed -n 's/^\.I \(\/.*\)/\1/p' | sed 's/\\-/-/g')

echo "== the documents"
# The README and docs/ as installed, with the same checker as the tree's.
links=$(/usr/bin/python3 "$(dirname "$0")/../tests/docs/check_links.py" "$root/usr/share/doc/vantrel" 2>&1)
check "every link of the installed documents resolves" test $? -eq 0
echo "$links"

echo "== the example systemd unit"
unit=$scratch/vantrel.service
sed "s#^ExecStart=/usr/bin/#ExecStart=$root/usr/bin/#" "$root/usr/share/doc/vantrel/examples/vantrel.service" >"$unit"
report=$(systemd-analyze verify --man=no "$unit" 2>&1)
status=$?
[ -n "$report" ] && echo "$report"
check "systemd-analyze verify accepts it" test $status -eq 0 -a -z "$report"
# The console is the unit's own while it runs and the login prompt's again after, and a TV
# that is still off cannot make systemd give up on it.
for setting in TTYPath=/dev/tty1 StandardInput=tty Conflicts=getty@tty1.service \
    OnSuccess=getty@tty1.service StartLimitIntervalSec=0 Restart=always RestartSec=2; do
    check "the unit sets $setting" grep -qx "$setting" "$unit"
done

echo "== the board's user and the pictures a teacher copies off"
# The package's postinst, run on a copy of the unpacked package as dpkg would on a board.
board=$scratch/board
cp -a "$root" "$board" && mkdir -p "$board/etc"
DPKG_ROOT=$board sh "$control/postinst" configure
check "the postinst runs" test $? -eq 0
user=$(sed -n 's/^User=//p' "$unit")
state=/var/lib/$(sed -n 's/^StateDirectory=//p' "$unit")
home=$(sed -n 's/^Environment=HOME=//p' "$unit")
home=${home//%S//var/lib}
check "the postinst makes the unit's user $user, at home in $state" \
    grep -q "^$user:x:[0-9]*:[0-9]*:[^:]*:$state:" "$board/etc/passwd"
check "the postinst makes the group $user" grep -q "^$user:x:" "$board/etc/group"
check "the unit's HOME is its state folder ($home)" test "$home" = "$state"
# A session saved as the unit runs it: its umask, its state folder as systemd makes it, and
# the Pictures folder the window's save uses by default, named here since a script keeps
# nothing in the user's folders unless told.
mkdir -p "$board/var/lib"
mkdir -m "$(sed -n 's/^StateDirectoryMode=//p' "$unit")" "$board$home"
session=$scratch/session.vscript
{
    printf 'remote 0 on\nremote 1 on\ndots 1 900,100\nframe 5\npress 0 A\nframe 5\n'
    for target in 338,235 661,244 333,523 674,539; do
        printf 'dots 1 900,100 %s\nframe 5\ndots 1 900,100\nframe 5\n' "$target"
    done
    printf 'dots 1 900,100 372,288\nframe\ndots 1 900,100 420,300\nframe\ndots 1 900,100\nframe\n'
    printf 'press 0 ONE\nframe 3\n'
} >"$session"
(
    umask "$(sed -n 's/^UMask=//p' "$unit")"
    unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME
    export HOME=$board$home SDL_VIDEODRIVER=dummy
    run "$root/usr/bin/vantrel" --script "$session" --save-dir "$HOME/Pictures/Vantrel"
) >"$scratch/session.log" 2>&1
check "a session with the unit's settings saves the board" test $? -eq 0
shopt -s nullglob
pictures=("$board$home"/Pictures/Vantrel/*.png)
shopt -u nullglob
check "one picture in $home/Pictures/Vantrel" test ${#pictures[@]} -eq 1
[ ${#pictures[@]} -eq 1 ] || cat "$scratch/session.log"
# The vantrel group may enter every folder down to the pictures and read them; others may not.
modes=$(cd "$board$home" && stat -c '%a %n' . Pictures Pictures/Vantrel Pictures/Vantrel/*.png)
want=$(printf '750 %s\n' . Pictures Pictures/Vantrel; printf '640 %s\n' "${pictures[@]#"$board$home/"}")
check "folders 0750 and pictures 0640 from $home down" test "$modes" = "$want"
[ "$modes" = "$want" ] || echo "$modes"

if [ -n "$reference" ]; then
    echo "== the packaged program's pictures"
    demo=$root/usr/share/doc/vantrel/examples/demo.vscript
    run "$root/usr/bin/vantrel" --headless --script "$demo" --screenshot "$scratch/packaged.png" &&
        "$reference" --headless --script "$demo" --screenshot "$scratch/reference.png"
    check "the demo's final picture is the same from the package as from $reference" \
        cmp -s "$scratch/packaged.png" "$scratch/reference.png"
fi

if [ $failures -gt 0 ]; then
    echo "$failures check(s) of $deb failed"
    exit 1
fi
echo "every check of $deb passed"
