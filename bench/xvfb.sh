# Sourced by the window's benchmarks: a scratch folder ($work) and an X server of their own
# (Xvfb) on DISPLAY, both gone when the script ends, with the program it started ($vantrel_pid).
#   . bench/xvfb.sh NAME TOOL...     (NAME for messages; the tools it needs besides Xvfb)
bench_name=$1
shift
for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null || { echo "$bench_name: $tool is missing (make deps)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
vantrel_pid=""
cleanup() {
    [ -n "$vantrel_pid" ] && kill "$vantrel_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number on descriptor 3.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/display" || { echo "$bench_name: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
