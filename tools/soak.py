#!/usr/bin/env python3
"""A soak run (a benchmark, not a test): a million headless frames of drawing with the camera
Remote switched off and on again every few hundred frames in the middle of a stroke, and a
return to the title and a new calibration now and then. Prints the frames a second and the
memory: resident and peak, at the start, after the first 10,000 frames and at the end. Fails
(status 1) when the peak at the end is more than 1 MiB above the peak after 10,000 frames.

    tools/soak.py BUILD_DIR/vantrel [FRAMES]

The memory is read from /proc while the program writes a picture into a pipe at each of the
three points, so each reading is taken at a known frame."""

import os
import subprocess
import sys
import tempfile
import time

LAMP = "960,40"
CORNERS = [(128, 96), (896, 96), (128, 672), (896, 672)]  # camera positions of the targets
MIB = 1024 * 1024


def camera_for(px, py):
    """The camera position that the calibration above maps onto canvas pixel (px, py)."""
    return 128 + int(1.5 * (px - 64)) + 1, 96 + int(1.5 * (py - 48)) + 1


class Script:
    def __init__(self, checkpoints, fifo):
        self.lines = []
        self.frames = 0
        self.checkpoints = sorted(checkpoints)
        self.fifo = fifo

    def say(self, line):
        self.lines.append(line)

    def frame(self, n=1):
        while n > 0:
            step = n
            if self.checkpoints and self.frames + n >= self.checkpoints[0]:
                step = self.checkpoints[0] - self.frames
            if step > 0:
                self.say("frame" if step == 1 else "frame %d" % step)
                self.frames += step
                n -= step
            if self.checkpoints and self.frames == self.checkpoints[0]:
                self.checkpoints.pop(0)
                self.say('screenshot "%s"' % self.fifo)

    def pen(self, px=None, py=None):
        if px is None:
            self.say("dots 1 " + LAMP)
        else:
            x, y = camera_for(px, py)
            self.say("dots 1 %s %d,%d" % (LAMP, x, y))

    def calibrate(self):
        self.say("press 0 A")
        self.frame()
        for x, y in CORNERS:
            self.say("dots 1 %s %d,%d" % (LAMP, x, y))
            self.frame()
            self.pen()
            self.frame()
        self.frame()


def make_script(total, fifo):
    s = Script([1, 10000, total], fifo)
    s.say("remote 0 on")
    s.say("remote 1 on")
    s.pen()
    s.frame()
    s.calibrate()
    cycle = 0
    while s.frames < total - 400:
        cycle += 1
        # A stroke across the canvas, its dots held a few frames each; half-way the camera
        # Remote goes away for a moment and comes back with the pen still down.
        y = 60 + (cycle * 37) % 340
        for i in range(40):
            s.pen(40 + i * 14, y + (i % 5) * 3)
            s.frame(6)
            if i == 20:
                s.say("remote 1 off")
                s.frame(12)
                s.say("remote 1 on")
                s.pen(40 + i * 14, y)
                s.frame(6)
        s.pen()
        s.frame(10)
        # A tap on the colour arrow, and every few strokes on the tool arrow.
        arrow = (155, 435) if cycle % 4 == 0 else (75, 435)
        s.pen(*arrow)
        s.frame(3)
        s.pen()
        s.frame(3)
        if cycle % 25 == 0:
            s.say("press 0 A")  # back to the title, and calibrate again
            s.frame(10)
            s.calibrate()
    s.frame(total - s.frames)
    s.say("press 0 HOME")
    s.frame()
    return "\n".join(s.lines) + "\n"


def memory(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) * 1024
    return values["VmRSS"], values["VmHWM"]


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().split("\n\n")[1].strip(), file=sys.stderr)
        return 2
    program = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    with tempfile.TemporaryDirectory(prefix="vantrel-soak-") as folder:
        fifo = os.path.join(folder, "checkpoint.png")
        os.mkfifo(fifo)
        script = os.path.join(folder, "soak.vscript")
        with open(script, "w") as f:
            f.write(make_script(total, fifo))
        started = time.monotonic()
        child = subprocess.Popen([program, "--headless", "--script", script])
        readings = []
        for _ in range(3):
            with open(fifo, "rb") as f:
                f.read()
            readings.append(memory(child.pid))
        status = child.wait()
        elapsed = time.monotonic() - started
    if status != 0:
        print("soak: the program ended with status %d" % status, file=sys.stderr)
        return 1
    (rss_start, _), (rss_early, peak_early), (rss_end, peak_end) = readings
    growth = peak_end - peak_early
    print("Soak: %s frames headless; the camera Remote off and on mid-stroke every ~250 frames"
          % format(total, ","))
    print("  frames a second:  %s (%.1f s)" % (format(int(total / elapsed), ","), elapsed))
    print("  resident memory:  %.1f MiB at the start, %.1f MiB after 10,000 frames, "
          "%.1f MiB at the end" % (rss_start / MIB, rss_early / MIB, rss_end / MIB))
    print("  peak memory:      %.1f MiB after 10,000 frames, %.1f MiB at the end (%+.2f MiB)"
          % (peak_early / MIB, peak_end / MIB, growth / MIB))
    if growth > MIB:
        print("soak: the peak grew by more than 1 MiB after the first 10,000 frames",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
