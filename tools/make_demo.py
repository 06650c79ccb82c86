#!/usr/bin/env python3
"""Writes examples/demo.vscript: a scripted session that connects both Remotes, calibrates,
and draws with several colours and tools. The camera sees the canvas through the same
perspective view as the simulated Remotes' default (canvas corners at camera (300, 200),
(700, 210), (290, 560), (720, 580)), plus one fixed lamp at (900, 100)."""
import math, sys

VIEW = [(300, 200), (700, 210), (290, 560), (720, 580)]  # TL, TR, BL, BR
LAMP = (900, 100)

def homography(quad):
    # Unit square (0,0),(1,0),(1,1),(0,1) onto p0..p3 going round.
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = quad
    dx1, dy1, dx2, dy2 = x1 - x2, y1 - y2, x3 - x2, y3 - y2
    sx, sy = x0 - x1 + x2 - x3, y0 - y1 + y2 - y3
    den = dx1 * dy2 - dx2 * dy1
    g = (sx * dy2 - dx2 * sy) / den
    h = (dx1 * sy - sx * dy1) / den
    a, b, c = x1 - x0 + g * x1, x3 - x0 + h * x3, x0
    d, e, f = y1 - y0 + g * y1, y3 - y0 + h * y3, y0
    return lambda u, v: ((a * u + b * v + c) / (g * u + h * v + 1), (d * u + e * v + f) / (g * u + h * v + 1))

H = homography([VIEW[0], VIEW[1], VIEW[3], VIEW[2]])

def camera(px, py):
    x, y = H(px / 640.0, py / 480.0)
    return round(x), round(y)

out = []
def say(*a): out.append(" ".join(str(x) for x in a))
def pen(px, py):
    x, y = camera(px, py)
    say("dots 1", f"{LAMP[0]},{LAMP[1]}", f"{x},{y}")
def dark(): say("dots 1", f"{LAMP[0]},{LAMP[1]}")

def stroke(points, step=6):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        n = max(1, int(math.hypot(bx - ax, by - ay) / step))
        for i in range(n):
            t = i / n
            pen(ax + (bx - ax) * t, ay + (by - ay) * t)
            say("frame")
    pen(*points[-1]); say("frame")
    dark(); say("frame")

def tap(px, py):
    pen(px, py); say("frame 3")
    dark(); say("frame")

say("# Vantrel demo session, made by tools/make_demo.py")
say("# Remote 0 is held for the buttons; Remote 1 is the camera, which sees one lamp.")
say("remote 0 on"); say("remote 1 on"); dark(); say("frame 30")
say("# Calibrate: touch the four targets in turn.")
say("press 0 A"); say("frame 10")
for tx, ty in [(64, 48), (576, 48), (64, 432), (576, 432)]:
    pen(tx, ty); say("frame 5"); dark(); say("frame 5")
say("# Drawing. A black line, then red, blue and green with the square tools.")
stroke([(120, 120), (300, 90), (520, 140)])
stroke([(140, 200), (220, 300), (300, 200), (380, 300), (460, 200)])
tap(75, 435)                     # colour + : red
stroke([(200, 360), (420, 360)])
tap(155, 435)                    # tool + : small square
tap(75, 435); tap(75, 435)       # colour + twice: dark blue
stroke([(450, 250), (560, 330)], step=10)
tap(155, 435)                    # tool + : big square
tap(25, 435); tap(25, 435); tap(25, 435); tap(25, 435); tap(25, 435)  # colour - five times: cyan
stroke([(240, 400), (330, 400)], step=14)
tap(105, 435)                    # tool - : small square
tap(25, 435)                     # colour - : violet
stroke([(560, 60), (600, 200)], step=9)
say("frame 30")
open(sys.argv[1] if len(sys.argv) > 1 else "examples/demo.vscript", "w").write("\n".join(out) + "\n")
