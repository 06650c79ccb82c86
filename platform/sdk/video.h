// Video calls the system uses.
#pragma once

#include "gctypes.h"

enum {
    VI_NTSC = 0,
    VI_PAL = 1,
    VI_MPAL = 2,
};

void VIDEO_Init(void);
// Blocks until the next vertical retrace.
void VIDEO_WaitVSync(void);
u32 VIDEO_GetCurrentTvMode(void);
