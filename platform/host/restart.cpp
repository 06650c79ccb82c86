// The console's state manager, as far as the program uses it: the restart request ends the
// program cleanly. Nothing here opens a host file or touches the host's power state.
#include <cstring>

#include "ios.h"
#include "program_end.h"
#include "system.h"

namespace {
const char kStatePath[] = "/dev/stm/immediate";
constexpr s32 kStateHandle = 0x5354;  // a handle of our own, never a host descriptor
constexpr s32 kRestartRequest = 0x2001;
constexpr s32 kNoSuchService = -6;
constexpr s32 kBadRequest = -4;
}  // namespace

void SYS_PreMain(void) {}

s32 IOS_Open(const char* filepath, u32) {
    if (filepath != nullptr && std::strcmp(filepath, kStatePath) == 0) return kStateHandle;
    return kNoSuchService;
}

s32 IOS_Ioctl(s32 fd, s32 ioctl, void*, s32, void*, s32) {
    if (fd != kStateHandle) return kNoSuchService;
    if (ioctl == kRestartRequest) throw vantrel::ProgramEnd{vantrel::kExitOk, ""};
    return kBadRequest;
}

s32 IOS_Close(s32 fd) {
    return fd == kStateHandle ? 0 : kNoSuchService;
}
