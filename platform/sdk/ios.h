// The IOS service calls the system uses to ask for a restart.
#pragma once

#include "gctypes.h"

s32 IOS_Open(const char* filepath, u32 mode);
s32 IOS_Ioctl(s32 fd, s32 ioctl, void* buffer_in, s32 len_in, void* buffer_io, s32 len_io);
s32 IOS_Close(s32 fd);
