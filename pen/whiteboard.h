// The pen tracker: reads the camera Remote, tells static lights from the pen, and maps
// camera positions onto the screen with a four-point perspective warp.
#pragma once

#include "wpad.h"

typedef struct {
    double u;  // horizontal
    double v;  // vertical
} WBPoint;

typedef enum {
    WB_SEESNONE = 0,
    WB_SEESONE = 1,
    WB_SEESMORE = 2,
    WB_NOTINITED = 3,
    WB_NOTCONNECTED = 4,
} WBStatus;

void WB_Init(int num);
void WB_Read(void);
WPADData* WB_GetWPADData(void);
WBStatus WB_GetStatus(void);
int WB_IsCloseToStaticDot(ir_dot_t dot);
void WB_GetNonStaticDots(ir_dot_t* nsdots, int* numnsdots);

void WB_WarpSetSource(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3);
void WB_WarpSetDest(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3);
void WB_WarpSetIdentity(void);
WBPoint WB_Warp(WBPoint p);
