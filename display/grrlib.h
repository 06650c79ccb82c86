// The graphics kit's operations the system relies on: a 640 x 480 RGB565 canvas drawn in
// software pixel by pixel, and its presentation once per frame.
#pragma once

#include "gctypes.h"

// The canvas: 640 x 480 colour words, row by row from the top. Allocated by the application.
extern u16* GRRLIB_buffer;

void GRRLIB_InitVideo(void);
void GRRLIB_Start(void);
void GRRLIB_Render(void);

void GRRLIB_FillScreen(u16 color);
void GRRLIB_PutPixel(int x, int y, u16 color);
void GRRLIB_Line(short x1, short y1, short x2, short y2, u16 color);
void GRRLIB_DrawRectangle(int x, int y, int hight, int widht, u16 color, int filled);
void GRRLIB_Print(int x, int y, int xsize, int ysize, const char* text, const u16* tdata, int fg,
                  int bg);
