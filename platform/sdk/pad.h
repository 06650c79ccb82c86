// The GameCube pad calls the system uses.
#pragma once

#include "gctypes.h"

enum : u16 { PAD_BUTTON_START = 0x1000 };

u32 PAD_Init(void);
u32 PAD_ScanPads(void);
u16 PAD_ButtonsDown(int pad);
