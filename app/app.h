// The application's shared state and the steps of its four modes.
#pragma once

#include "points.h"
#include "whiteboard.h"

typedef enum {
    STATE_TITLE = 0,
    STATE_TEST = 1,
    STATE_CALIBRATING = 2,
    STATE_DRAWING = 3,
} State;

// Roles and mode (main.cpp).
extern State state;
extern int wiimotenum;    // channel of the Remote held for the buttons
extern int wbwiimotenum;  // channel of the camera Remote
extern WPADData* wpads;   // the tracker's snapshot, indexed by channel
extern int needsfillscreen;
extern int tool;
extern int colorindex;
extern char msg[255];

// Calibration (calibration.cpp).
extern const int numCalibPoints;
extern const int calibPointRadius;
extern WBPoint calibPoints1[4];
extern WBPoint calibPoints2[4];
extern int numCalibPointsDone;

// Colour words shared by the screens.
enum : u16 {
    COLOR_BLACK = 0x0000,
    COLOR_WHITE = 0xffff,
    COLOR_GOLDEN = 0xff00,
    COLOR_GREEN = 0x0ff0,
    COLOR_PALE_YELLOW = 0xfff0,
    COLOR_CYAN = 0x0fff,
};

int buttonPushed(int buttons);
void reboot(void);

void drawTitle(void);
void drawTest(void);
void drawCalibrating(void);
// The four targets on a screen of `dim` pixels (normToScreen's for the canvas), each mark
// reaching `radius` pixels left of and above its point and radius + 1 right and below.
void drawCalibTargets(WBPoint dim, int radius);
void calibrationCapture(void);
void startCalibrationPass(void);
void drawingStep(void);
void drawDrawing(void);
void wbclick(WBPoint atstart, WBPoint atend);
void drawArrow(int x, int y, int width, int height, u16 color, int right);

// The camera panel shared by the test and calibration screens: the camera's whole picture
// squeezed into 129 x 129 pixels with its top-left corner at (x, y).
void drawCameraPanel(int x, int y);
