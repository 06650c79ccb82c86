// The warp's internal steps, for the tracker module and its tests.
#pragma once

#include "whiteboard.h"

void WBP_SquareToQuad(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3, float* mat);
void WBP_QuadToSquare(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3, float* mat);
void WBP_MultMats(float* srcMat, float* dstMat, float* resMat);
void WBP_WarpCompute(void);

// Read-only views of the current matrices and of how often they were computed.
const float* WBP_SourceMatrix(void);
const float* WBP_DestMatrix(void);
const float* WBP_WarpMatrix(void);
unsigned WBP_ComputeCount(void);
