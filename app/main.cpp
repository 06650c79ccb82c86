// The program's entry, its start-up, the frame loop and the moves between the four modes.
#include <cstdlib>

#include "app.h"
#include "dimensions.h"
#include "font5.h"
#include "grrlib.h"
#include "ios.h"
#include "pad.h"
#include "system.h"
#include "video.h"
#include "wpad.h"

State state = STATE_TITLE;
int wiimotenum = 0;
int wbwiimotenum = 1;
WPADData* wpads = nullptr;
int needsfillscreen = 0;
int tool = 0;
int colorindex = 0;
char msg[255];

static const int buttonA = WPAD_BUTTON_A;
static const int buttonB = WPAD_BUTTON_B;
static const int buttonHome = WPAD_BUTTON_HOME;
static const int buttonPlus = WPAD_BUTTON_PLUS;
static const int buttonMinus = WPAD_BUTTON_MINUS;
static const int padStart = PAD_BUTTON_START;

// Answers 1 for a button newly pressed on either Remote, whichever role it has, and 0 otherwise.
int buttonPushed(int buttons) {
    const u32 mask = static_cast<u32>(buttons);
    if (WPAD_ButtonsDown(wiimotenum) & mask) return 1;
    return (WPAD_ButtonsDown(wbwiimotenum) & mask) ? 1 : 0;
}

// Nothing here ends the program: if the request returns, the frame loop carries on.
void reboot(void) {
    VIDEO_WaitVSync();
    const s32 fd = IOS_Open("/dev/stm/immediate", 0);
    IOS_Ioctl(fd, 0x2001, nullptr, 0, nullptr, 0);
    IOS_Close(fd);
}

static void reinitialise(void) {
    WB_Init(wbwiimotenum);
}

// Swaps the Remotes' roles on + or -; answers whether it did.
static int swapTest(void) {
    if (!buttonPushed(buttonPlus) && !buttonPushed(buttonMinus)) return 0;
    // The channels start as 0 and 1 and flip together, so they stay different. The tracker is
    // restarted afterwards because it is handed the new wbwiimotenum.
    wiimotenum = wiimotenum == 0 ? 1 : 0;
    wbwiimotenum = wbwiimotenum == 0 ? 1 : 0;
    reinitialise();
    return 1;
}

// Without a connected camera, A and B do nothing here, but + and - still swap the roles, so the
// other Remote can be tried.
static void titleStep(WBStatus status) {
    drawTitle();
    const int connected = status != WB_NOTCONNECTED;
    if (buttonPushed(buttonA) && connected) {
        reinitialise();
        startCalibrationPass();
        state = STATE_CALIBRATING;
    } else if (buttonPushed(buttonB) && connected) {
        reinitialise();
        state = STATE_TEST;
    } else {
        swapTest();
    }
}

static void testStep(WBStatus status) {
    drawTest();
    const int connected = status != WB_NOTCONNECTED;
    if (buttonPushed(buttonA) && connected) {
        reinitialise();
        state = STATE_TITLE;
    } else if (buttonPushed(buttonB) && connected) {
        reinitialise();  // learn the static dots afresh
    } else {
        swapTest();
    }
}

// Buttons come first, so a restarted pass is drawn from its first target in the same frame. Unlike
// A, B needs no connection, which leaves a way out if the camera Remote is lost.
static void calibratingStep(WBStatus status) {
    const int connected = status != WB_NOTCONNECTED;
    if (buttonPushed(buttonA) && connected) {
        reinitialise();
        startCalibrationPass();
    } else if (buttonPushed(buttonB)) {
        reinitialise();
        state = STATE_TITLE;
        startCalibrationPass();
    }
    // Drawn before the capture, so a touch taken in this frame turns its target green in the next
    // one.
    drawCalibrating();
    calibrationCapture();
}

static void drawingModeStep(WBStatus status) {
    const int connected = status != WB_NOTCONNECTED;
    if (buttonPushed(buttonA) && connected) {
        reinitialise();
        state = STATE_TITLE;
        // Emptying the count also removes the old captures from the camera panel on the test
        // screen.
        startCalibrationPass();
    }
    drawingStep();
}

int main(int, char**) {
    GRRLIB_buffer = static_cast<u16*>(std::malloc(kCanvasWords * sizeof(u16)));
    // Without the memory for it, draw into a canvas of our own rather than through null.
    static u16 fallbackCanvas[kCanvasWords];
    if (GRRLIB_buffer == nullptr) GRRLIB_buffer = fallbackCanvas;
    // Cleared so that the presentation at start-up shows the same black picture every run.
    for (int i = 0; i < kCanvasWords; i++) GRRLIB_buffer[i] = 0x0000;
    VIDEO_Init();
    PAD_Init();
    GRRLIB_InitVideo();
    GRRLIB_Start();
    GRRLIB_Render();
    VIDEO_WaitVSync();
    WPAD_Init();
    WPAD_SetDataFormat(0, WPAD_FMT_BTNS_ACC_IR);
    WPAD_SetDataFormat(1, WPAD_FMT_BTNS_ACC_IR);
    // Must match the initial value of wbwiimotenum.
    WB_Init(1);
    // Fetched once. Later swaps change just the index into it, so the pointer has to stay valid
    // across further WB_Init calls.
    wpads = WB_GetWPADData();
    tool = 0;
    colorindex = 0;

    for (;;) {
        // The drawing screen keeps its ink in the canvas, so it is not wiped here; the other
        // screens are painted afresh each frame.
        if (state != STATE_DRAWING) GRRLIB_FillScreen(0xffff);
        // Both scans come before the first button test, and WB_Read before the status, so that the
        // step below works with this frame's input.
        PAD_ScanPads();
        WPAD_ScanPads();
        if ((PAD_ButtonsDown(0) & padStart) || buttonPushed(buttonHome)) reboot();
        WB_Read();
        const WBStatus status = WB_GetStatus();
        switch (state) {
            case STATE_TITLE:
                titleStep(status);
                break;
            case STATE_TEST:
                testStep(status);
                break;
            case STATE_CALIBRATING:
                calibratingStep(status);
                break;
            default:
                drawingModeStep(status);
                break;
        }
        GRRLIB_Render();
        VIDEO_WaitVSync();
    }
}

// SYS_PreMain runs before main, which ignores its arguments and never returns from its frame loop.
void __crtmain(void) {
    SYS_PreMain();
    main(0, nullptr);
}
