#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/: a few sessions that reach every screen, in the
byte words of fuzz/fuzzed_source.cpp, and a few scripts for the loader. Run from anywhere;
the seeds are checked in, so this is only needed to change them."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
A, B, HOME, PLUS, MINUS = 0x0008, 0x0004, 0x0080, 0x1000, 0x0010
LAMP = (960, 40)


def step(toggle0=False, toggle1=False, buttons=None, dots=None, wide=(), accel=None,
         pad=False, repeat=0, swap=False):
    """One step: buttons = (channel, mask); dots = (channel, [(x, y) or None per slot]);
    `wide` the slots written as two 32-bit words; accel = (channel, x, y, z)."""
    control = 0
    payload = b""
    if toggle0:
        control |= 0x01
    if toggle1:
        control |= 0x02
    if buttons is not None:
        control |= 0x04
        payload += struct.pack("<BH", buttons[0] & 1, buttons[1])
    if dots is not None:
        control |= 0x08
        channel, slots = dots
        given = sum(1 << i for i, d in enumerate(slots) if d is not None)
        wide_mask = sum(1 << i for i in wide)
        payload += bytes([(channel & 1) << 7 | given, wide_mask])
        for i, d in enumerate(slots):
            if d is None:
                continue
            x, y = d
            if i in wide:
                payload += struct.pack("<II", x & 0xFFFFFFFF, y & 0xFFFFFFFF)
            else:
                packed = (x & 0x3FF) | (y & 0x3FF) << 10
                payload += struct.pack("<I", packed)[:3]
    if accel is not None:
        control |= 0x10
        payload += bytes(accel)
    if pad:
        control |= 0x20
    if repeat:
        control |= 0x40
        payload += bytes([repeat - 1])
    if swap:
        control |= 0x80
    return bytes([control]) + payload


def pen(x, y):
    return step(dots=(1, [LAMP, (x, y)]))


def lamp_only():
    return step(dots=(1, [LAMP]))


def press(mask, channel=0):
    return step(buttons=(channel, mask)) + step(buttons=(channel, 0))


def calibrate(corners):
    out = press(A)
    for x, y in corners:
        out += pen(x, y) + lamp_only()
    return out


GOOD = [(128, 96), (896, 96), (128, 672), (896, 672)]


def frame_loop_seeds():
    start = step(toggle0=True, toggle1=True, dots=(1, [LAMP]))
    drawing = start + calibrate(GOOD)
    drawing += pen(300, 300) + pen(400, 320) + pen(500, 500) + lamp_only()
    # Taps on the colour and tool arrows (screen 75,435 and 155,435).
    drawing += pen(145, 677) + pen(145, 677) + lamp_only()
    drawing += pen(265, 677) + pen(265, 677) + lamp_only()
    drawing += press(A)
    test_screen = start + press(B) + pen(512, 384) + press(B) + press(PLUS) + press(A)
    coinciding = start + calibrate([(128, 96), (896, 96), (128, 96), (896, 672)])
    coinciding += pen(300, 300) + pen(400, 320) + lamp_only()
    # The camera Remote goes away mid-stroke and comes back.
    unplugged = start + calibrate(GOOD) + pen(300, 300) + pen(350, 300)
    unplugged += step(toggle1=True, repeat=5) + step(toggle1=True) + pen(400, 300)
    unplugged += lamp_only() + press(HOME)
    wild = start + step(dots=(1, [(0xFFFFFFFF, 0x80000000), None, (5, 0)]), wide=(0,))
    wild += step(accel=(1, 0, 0, 0)) + step(pad=True) + step(swap=True, repeat=3)
    # Runs that end with a touch under way and in the middle of a stroke.
    mid_touch = start + press(A) + pen(700, 500)
    mid_stroke = start + calibrate(GOOD) + pen(600, 200) + pen(650, 250)
    return {"drawing": drawing, "test-screen": test_screen, "coinciding": coinciding,
            "unplugged": unplugged, "wild": wild, "mid-touch": mid_touch,
            "mid-stroke": mid_stroke}


def warp_tracker_seeds():
    def camera_corner(x, y):
        return bytes([0, x & 0xFF, x >> 8, y & 0xFF, y >> 8])

    def double_corner(u, v):
        return bytes([1]) + struct.pack("<dd", u, v)

    lamp = step(dots=(1, [LAMP]))
    good = lamp + bytes([0]) + b"".join(camera_corner(x, y) for x, y in GOOD)
    good += bytes([1, 4]) + pen(300, 300) + struct.pack("<dd", 0.5, 0.5)
    good += pen(400, 400) + struct.pack("<dd", 0.2, 0.7)
    nan = float("nan")
    odd = lamp + bytes([1]) + double_corner(nan, 0.1) + double_corner(0.5, 0.5)
    odd += double_corner(0.5, 0.5) + double_corner(1e308, -1e308)
    odd += b"".join(double_corner(0.1 * i, float("inf")) for i in range(4))
    odd += bytes([2, 11]) + pen(10, 10) + struct.pack("<dd", nan, 1e300)
    return {"calibrated": good, "non-finite": odd}


def recorder_seeds():
    start = step(toggle0=True, toggle1=True, dots=(1, [LAMP]), buttons=(0, A))
    session = start + bytes([2]) + pen(300, 300) + bytes([0, 9]) + b"my picture #1.png"
    session += bytes([1]) + bytes([3]) + step(buttons=(1, B | HOME), repeat=40)
    session += bytes([7, 6]) + b'a"b\\c ' + bytes([8]) + step(toggle0=True, pad=True)
    return {"session": session}


SCRIPTS = {
    "every-command": """# every command once
remote 0 on
remote 1 on
accel 1 128 128 154
dots 1 900,100 - 512,384 -2147483648,2147483647
frame
hold 0 A B
release 0 B
press 1 PLUS MINUS HOME
pad hold START
pad release start
pad press START
frame 3
screenshot "a picture #1.png"   # quoted, with a comment after
screenshot plain.png
""",
    "crlf": "remote 0 on\r\nframe 2\r\nscreenshot \"q\\\"uote\\\\d\"\r\n",
    "errors": "remote 0 on\nscreenshot out#1.png\n",
}


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def main():
    for name, data in frame_loop_seeds().items():
        write("frame_loop", name, data)
    for name, data in warp_tracker_seeds().items():
        write("warp_tracker", name, data)
    for name, data in recorder_seeds().items():
        write("recorder", name, data)
    for name, text in SCRIPTS.items():
        write("script_loader", name + ".vscript", text.encode())
    with open(os.path.join(HERE, "..", "examples", "demo.vscript"), "rb") as f:
        write("script_loader", "demo.vscript", f.read())


if __name__ == "__main__":
    main()
