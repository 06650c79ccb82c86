// The pen tracker. Every light the camera sees when tracking starts is recorded as a static
// dot; afterwards only dots away from all of them count as the pen.
#include <cstring>

#include "whiteboard.h"

static int wiimotenum = -1;  // the camera channel of the last WB_Init; -1 before the first
static WPADData wpads[4];
static ir_dot_t staticdots[4];
static int numstaticdots = 0;

static int isEmptySlot(const ir_dot_t& dot) {
    return dot.x == 0 && dot.y == 0;
}

// City-block distance of at most 9 camera pixels, the fields' differences taken as signed
// 32-bit values.
static int isClose(const ir_dot_t& a, const ir_dot_t& b) {
    const long long distx = static_cast<s32>(a.x - b.x);
    const long long disty = static_cast<s32>(a.y - b.y);
    return (distx < 0 ? -distx : distx) + (disty < 0 ? -disty : disty) <= 9;
}

void WB_Read(void) {
    std::memset(wpads, 0, sizeof wpads);
    WPAD_Read(0, &wpads[0]);
    WPAD_Read(1, &wpads[1]);
}

void WB_Init(int num) {
    wiimotenum = num;
    WB_Read();
    numstaticdots = 0;
    std::memset(staticdots, 0, sizeof staticdots);
    for (int i = 0; i < 4; i++) {
        const ir_dot_t& dot = wpads[num].ir.dot[i];
        if (!isEmptySlot(dot)) staticdots[numstaticdots++] = dot;
    }
    WB_WarpSetIdentity();
}

WPADData* WB_GetWPADData(void) {
    return &wpads[0];
}

int WB_IsCloseToStaticDot(ir_dot_t dot) {
    for (int i = 0; i < numstaticdots; i++)
        if (isClose(dot, staticdots[i])) return 1;
    return 0;
}

void WB_GetNonStaticDots(ir_dot_t* nsdots, int* numnsdots) {
    *numnsdots = 0;
    for (int i = 0; i < 4; i++) {
        const ir_dot_t& dot = wpads[wiimotenum].ir.dot[i];
        if (isEmptySlot(dot)) continue;
        const int found = WB_IsCloseToStaticDot(dot);
        if (found) continue;
        nsdots[(*numnsdots)++] = dot;
    }
}

WBStatus WB_GetStatus(void) {
    if (wiimotenum == -1) return WB_NOTINITED;
    const vec3b_t& accel = wpads[wiimotenum].accel;
    if (accel.x == 0 && accel.y == 0 && accel.z == 0) return WB_NOTCONNECTED;
    ir_dot_t nsdots[4];
    int numnsdots;
    WB_GetNonStaticDots(nsdots, &numnsdots);
    if (numnsdots == 0) return WB_SEESNONE;
    if (numnsdots == 1) return WB_SEESONE;
    return WB_SEESMORE;
}
