# What the cases in the VM share; each case sources it (bash). A case runs as root in a
# folder of its own (the working directory), which the host reads when the VM has stopped;
# its programs are $TOOLS/vm-remote, vm-evdev and vm-uinput, and Vantrel is $VANTREL.
set -euo pipefail

PATIENCE=${PATIENCE:-60}  # seconds that any one wait may take before the case fails
PIDS=()
# The Remotes' scripts are named pipes, which the shared folder cannot hold.
PIPES=$(mktemp -d)
declare -A REMOTE_ADDRESS=() REMOTE_PID=() VANTREL_PID=() REC_AT=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check WHAT COMMAND...: a check that lets the case go on when it fails, so that what follows
# shows too; the case fails at its end.
FAILED=0
check() {
    local what=$1
    shift
    "$@" || {
        echo "FAIL: $what" >&2
        FAILED=1
    }
}

note() {
    echo "-- $*"
}

cleanup() {
    local status=$? pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ "$status" -ne 0 ] || [ "$FAILED" -eq 0 ] || exit 1
}
trap cleanup EXIT
trap 'exit 143' TERM

# A pipe that never has anything to read: a wait on it is a sleep that starts no program,
# which in the VM costs more than the waiting.
exec {NAP}<> <(:)
nap() {
    read -rt "$1" -u "$NAP" || true
}

# wait_until WHAT COMMAND...: runs COMMAND every tenth of a second until it succeeds; after
# PATIENCE seconds the case fails, saying what it waited for.
wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + PATIENCE))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "waited $PATIENCE s for $what"
        nap 0.1
    done
}

# --- Emulated Remotes ---

# remote_start NAME [--model gen10|gen20]: an emulated Remote, with its own Bluetooth address.
# NAME.log is what the driver asked of it; `remote NAME COMMAND` adds a line to its script.
remote_start() {
    local name=$1
    shift
    local address
    address=$(printf '00:1f:32:00:00:%02x' $((${#REMOTE_ADDRESS[@]} + 1)))
    REMOTE_ADDRESS[$name]=$address
    mkfifo "$PIPES/$name"
    "$TOOLS/vm-remote" --log "$name.log" --script "$PIPES/$name" --address "$address" "$@" \
        2>>"$name.err" &
    REMOTE_PID[$name]=$!
    PIDS+=($!)
    wait_until "$name's HID device" eval "remote_path $name >/dev/null"
}

remote() {
    local name=$1
    shift
    running "${REMOTE_PID[$name]}" || fail "$name has stopped: $(cat "$name.err")"
    echo "$*" >"$PIPES/$name"
}

# remote_path NAME: the Remote's HID device in sysfs, as Vantrel names it.
remote_path() {
    local device line
    for device in /sys/bus/hid/devices/*; do
        [ -f "$device/uevent" ] || continue
        while read -r line; do
            if [ "$line" = "HID_UNIQ=${REMOTE_ADDRESS[$1]}" ]; then
                (cd -P "$device" && pwd)
                return 0
            fi
        done <"$device/uevent"
    done
    return 1
}

# remote_nodes NAME: the Remote's event nodes (buttons, accelerometer, camera), once the driver
# has made them all.
remote_nodes() {
    local path event nodes=()
    path=$(remote_path "$1") || return 1
    for event in "$path"/input/input*/event*; do
        [ -c "/dev/input/${event##*/}" ] && nodes+=("/dev/input/${event##*/}")
    done
    [ ${#nodes[@]} -eq 3 ] || return 1
    echo "${nodes[@]}"
}

# remote_ready NAME: waits until the driver has told what the Remote is and made its devices.
remote_ready() {
    wait_until "$1's input devices" remote_nodes "$1" >/dev/null
}

# remote_leds NAME: the LEDs the driver lit last on NAME since it was last plugged in: "1",
# "2", "1 2", ... or "none".
remote_leds() {
    awk '/ plug$/ { leds = "" } / < 11 leds / { sub(/.* < 11 leds /, ""); leds = $0 }
        END { print leds }' "$1.log"
}

leds_are() {
    [ "$(remote_leds "$1")" = "$2" ]
}

remote_stop() {
    remote "$1" quit
    wait "${REMOTE_PID[$1]}" || fail "$1 ended with status $?"
}

# --- Vantrel ---

# vantrel_start NAME [OPTION...]: Vantrel headless on the real Remotes, recording the session
# in NAME.vscript and its last picture in NAME.png; what it says goes to NAME.out. With
# VANTREL_AS set (a command and its words), it runs through that, as another user say.
VANTREL_AS=()
vantrel_start() {
    local name=$1
    shift
    "${VANTREL_AS[@]}" "$VANTREL" --headless --input wiimote --record "$name.vscript" \
        --screenshot "$name.png" "$@" >"$name.out" 2>&1 &
    VANTREL_PID[$name]=$!
    PIDS+=($!)
}

running() {
    kill -0 "$1" 2>/dev/null
}

# vantrel_end NAME: waits for Vantrel to end and fails unless it ended well.
vantrel_end() {
    local pid=${VANTREL_PID[$1]} status=0
    wait_until "Vantrel ($1) to end" eval "! running $pid"
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "Vantrel ($1) ended with status $status: $(cat "$1.out")"
}

# said NAME TEXT: whether Vantrel (NAME) has said a line holding TEXT.
said() {
    grep -qF -- "$2" "$1.out"
}

# recorded NAME CONDITION: whether NAME's recording, after the frame at which the last such
# wait stopped, has a frame in which CONDITION held; moves the mark to that frame. The
# recording is flushed at least once a second, a whole number of frames at a time.
#   dots C N         channel C shows N lights        dot C X,Y    one of them at (X, Y)
#   remote C on|off  channel C is connected or not   held C BUTTON    BUTTON is down
recorded() {
    local name=$1 kind=$2 channel=$3 want=$4 at
    at=$(awk -v from="${REC_AT[$name]:-0}" -v kind="$kind" -v ch="$channel" -v want="$want" '
        function holds() {
            if (kind == "dots") return on[ch] && dots[ch] == want
            if (kind == "dot") return on[ch] && index(" " slots[ch] " ", " " want " ") > 0
            if (kind == "remote") return (want == "on") == (on[ch] == 1)
            if (kind == "held") return (ch, want) in held
            return 0
        }
        $1 == "remote" { on[$2] = $3 == "on"; dots[$2] = 0; slots[$2] = ""; for (k in held) { split(k, p, SUBSEP); if (p[1] == $2) delete held[k] } }
        $1 == "dots" {
            n = 0; slots[$2] = ""
            for (i = 3; i <= NF; i++) { slots[$2] = slots[$2] " " $i; if ($i != "-") n++ }
            dots[$2] = n
        }
        $1 == "hold" { for (i = 3; i <= NF; i++) held[$2, $i] = 1 }
        $1 == "release" { for (i = 3; i <= NF; i++) delete held[$2, $i] }
        $1 ~ /^frame/ && NR > from && holds() { print NR; exit }
    ' "$name.vscript" 2>/dev/null) || return 1
    [ -n "$at" ] || return 1
    REC_AT[$name]=$at
}

# seen NAME CONDITION: waits until `recorded` holds.
seen() {
    wait_until "Vantrel ($1) to see ${*:2}" recorded "$@"
}

# first_frame NAME: the recording's start-up state, what Vantrel saw before its first frame.
first_frame() {
    sed '/^frame/q' "$1.vscript"
}

# --- The camera's view ---

# The camera sees the screen straight on, the normalized screen point (u, v) at camera pixel
# (200 + 600 u, 150 + 450 v) as Vantrel reads the camera, which is mirrored left to right
# from the driver's columns. show_pen NAME SLOT U V shows the pen there, U and V in
# thousandths.
camera_x() {
    echo $((1023 - (200 + 600 * $1 / 1000)))
}
camera_y() {
    echo $((150 + 450 * $1 / 1000))
}
show_pen() {
    remote "$1" dot "$2" "$(camera_x "$3")" "$(camera_y "$4")"
    echo "$((200 + 600 * $3 / 1000)),$(camera_y "$4")" >>pen.positions
}

# lights_seen NAME: every position at which Vantrel (NAME) saw a light on channel 1.
lights_seen() {
    grep '^dots 1' "$1.vscript" | tr ' ' '\n' | grep , | sort -u
}

# only_lights NAME POSITION...: whether Vantrel (NAME) saw no light on channel 1 but these
# and the pen.
only_lights() {
    local name=$1
    shift
    local extra
    extra=$(lights_seen "$name" | grep -vxF -f <(printf '%s\n' "$@"; cat pen.positions 2>/dev/null)) || true
    [ -z "$extra" ] || {
        echo "lights that were not there:" $extra >&2
        return 1
    }
}

# pen_seen NAME U V: waits until Vantrel (NAME) has seen the pen at (U, V) on channel 1.
pen_seen() {
    seen "$1" dot 1 "$((200 + 600 * $2 / 1000)),$(camera_y "$3")"
}

# calibrate NAME CAMERA SLOT LIGHTS: the four targets touched with the pen in camera slot
# SLOT while the camera sees LIGHTS other lights, each touch held until Vantrel has seen it
# begin and end.
calibrate() {
    local name=$1 camera=$2 slot=$3 lights=$4 target
    for target in "100 100" "900 100" "100 900" "900 900"; do
        # shellcheck disable=SC2086
        show_pen "$camera" "$slot" $target
        # shellcheck disable=SC2086
        pen_seen "$name" $target
        remote "$camera" nodot "$slot"
        seen "$name" dots 1 "$lights"
    done
}

# stroke NAME CAMERA SLOT LIGHTS U1 V1 U2 V2 STEPS: a straight stroke of the pen, each point
# held until Vantrel has seen it, so that every run draws it the same.
stroke() {
    local name=$1 camera=$2 slot=$3 lights=$4 u1=$5 v1=$6 u2=$7 v2=$8 steps=$9 i u v
    for ((i = 0; i <= steps; i++)); do
        u=$((u1 + (u2 - u1) * i / steps))
        v=$((v1 + (v2 - v1) * i / steps))
        show_pen "$camera" "$slot" "$u" "$v"
        pen_seen "$name" "$u" "$v"
    done
    remote "$camera" nodot "$slot"
    seen "$name" dots 1 "$lights"
}
