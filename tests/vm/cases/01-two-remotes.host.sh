# The session replayed from its recording ends on the same picture, with the stroke from
# (0.3, 0.5) to (0.7, 0.5) of the screen, where the calibration maps the pen's path.
. "$SOURCE/tests/vm/host_lib.sh"

replays_to session
stroke_drawn session.png 192 448 240
