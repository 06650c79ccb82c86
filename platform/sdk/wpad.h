// The Wii Remote records and calls the system uses, declared for the desktop platform layer.
// Only ir.dot[].x/.y and accel are read by the system; the other fields exist so that a
// record is a whole snapshot, as on the console.
#pragma once

#include "gctypes.h"

enum {
    WPAD_CHAN_0 = 0,
    WPAD_CHAN_1 = 1,
    WPAD_CHAN_2 = 2,
    WPAD_CHAN_3 = 3,
    WPAD_MAX_WIIMOTES = 4,
};

// Data format carrying buttons, accelerometer and IR camera.
enum { WPAD_FMT_BTNS_ACC_IR = 2 };

enum : u32 {
    WPAD_BUTTON_2 = 0x0001,
    WPAD_BUTTON_1 = 0x0002,
    WPAD_BUTTON_B = 0x0004,
    WPAD_BUTTON_A = 0x0008,
    WPAD_BUTTON_MINUS = 0x0010,
    WPAD_BUTTON_HOME = 0x0080,
    WPAD_BUTTON_PLUS = 0x1000,
};

typedef struct {
    u8 visible;
    u32 x;  // roll-corrected camera column; may hold the pattern of a negative value
    u32 y;
    s16 rx;  // raw camera position
    s16 ry;
    u8 order;
    u8 size;
} ir_dot_t;

typedef struct {
    ir_dot_t dot[4];
} ir_t;

typedef struct {
    u8 x, y, z;
} vec3b_t;

typedef struct {
    f32 roll, pitch, yaw;
} orient_t;

typedef struct {
    f32 x, y, z;
} gforce_t;

typedef struct {
    s32 type;
} expansion_t;

typedef struct {
    ir_t ir;
    vec3b_t accel;
    u16 err;
    u32 btns_h;  // held
    u32 btns_l;  // held in the sample before
    u32 btns_d;  // went down
    u32 btns_u;  // went up
    orient_t orient;
    gforce_t gforce;
    expansion_t exp;
} WPADData;

s32 WPAD_Init(void);
s32 WPAD_SetDataFormat(s32 chan, s32 fmt);
s32 WPAD_ScanPads(void);
u32 WPAD_ButtonsDown(s32 chan);
// Fills the whole record with the channel's latest sample; a channel without a connected
// Remote comes back all zero.
s32 WPAD_Read(s32 chan, WPADData* data);
