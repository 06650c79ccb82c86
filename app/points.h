// Points in the three coordinate spaces: the camera's 1024 x 768 picture, the 640 x 480
// screen, and the normalized unit square used for both.
#pragma once

#include "whiteboard.h"

extern const WBPoint screenDim;
extern const WBPoint wiimoteDim;
extern const WBPoint zero;

WBPoint normToScreen(WBPoint pt);
WBPoint screenToNormXY(float x, float y);
WBPoint normToWiimote(WBPoint pt);
WBPoint wiimoteToNorm(WBPoint pt);
int isPointZero(WBPoint pt);
int inbox(WBPoint pt, WBPoint boxp1, WBPoint boxp2);
double distance(WBPoint pt1, WBPoint pt2);
