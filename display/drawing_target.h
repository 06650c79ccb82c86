// Where the kit's drawing operations draw: the 640 x 480 canvas, GRRLIB_buffer, unless a
// picture of another size is chosen for a while, as a screen drawn at a display's own
// resolution needs. The chosen picture's size bounds every operation exactly as the canvas's
// does, so what is drawn is the same pixels in a bigger frame.
#pragma once

#include "gctypes.h"

// From now on draw into `pixels`: `width` x `height` colour words, row by row from the top,
// both at least 1 and at most 32767 (the kit's coordinates are 16-bit).
void drawInto(u16* pixels, int width, int height);
// Back to GRRLIB_buffer, 640 x 480.
void drawIntoCanvas(void);
