/*
 * Takes one sample a frame from the input source and answers button queries from it. PAD_ScanPads
 * fetches the sample into pending_ and advances the pad's buttons, then WPAD_ScanPads publishes
 * the Remotes of that same sample, so a frame must call them in that order. Each half keeps its
 * previous state beside the current one, and a press is a bit set now and clear before. The C
 * functions forward their work to the one shared Controllers object.
 */
#include "controllers.h"

#include <cstring>

#include "pad.h"
#include "program_end.h"
#include "wpad.h"

namespace vantrel {

Controllers& controllers() {
    static Controllers instance;
    return instance;
}

// The source is borrowed, not owned, and must stay alive while frames are sampled. Clearing the
// state keeps a new source from seeing edges against the old one's buttons.
void Controllers::attach(InputSource* source, Tap tap) {
    source_ = source;
    tap_ = std::move(tap);
    started_ = false;
    scanned_ = false;
    pending_ = remotes_ = remotesBefore_ = Sample{};
    pad_ = padBefore_ = 0;
}

// Both scans call this as well as WPAD_Init, so the start-up sample is taken before the first
// frame's whichever comes first.
void Controllers::startup() {
    if (started_) return;
    started_ = true;
    if (source_ == nullptr) return;
    pending_ = source_->startup();
    remotes_ = pending_;
    // Start-up reads no buttons: one held before the first frame is pressed in that frame.
    for (RemoteState& r : remotes_.remotes) r.buttons = 0;
    remotesBefore_ = remotes_;
    if (tap_) tap_(pending_, true);
}

void Controllers::samplePadAndRemotes() {
    startup();
    if (source_ != nullptr) {
        std::optional<Sample> next = source_->next();
        if (!next) throw ProgramEnd{kExitOk, ""};
        // This must run before pending_ is overwritten, because it reads the start-up sample from
        // there.
        if (!scanned_) keepStartupView(*next);
        scanned_ = true;
        pending_ = *next;
        if (tap_) tap_(pending_, false);
    }
    padBefore_ = pad_;
    pad_ = pending_.padButtons;
}

// The first frame sees the Remotes as start-up read them, with that frame's buttons. A
// script cannot say anything else (its state before the first frame is both), so a live
// session records to a script that replays it exactly.
void Controllers::keepStartupView(Sample& first) const {
    for (int i = 0; i < kRemotes; i++) {
        const RemoteState& seen = pending_.remotes[i];
        RemoteState& remote = first.remotes[i];
        // A Remote absent at start-up stays absent for the first frame, so its buttons are dropped
        // too.
        const u32 buttons = seen.connected ? remote.buttons : 0;
        remote = seen;
        remote.buttons = buttons;
    }
}

// A second call without a new sample makes both states equal, which clears the edges.
void Controllers::showRemotes() {
    startup();
    remotesBefore_ = remotes_;
    remotes_ = pending_;
}

u16 Controllers::padDown(int port) const {
    if (port != 0) return 0;
    return static_cast<u16>(pad_ & ~padBefore_);
}

u32 Controllers::remoteDown(int chan) const {
    if (chan < 0 || chan >= kRemotes) return 0;
    const RemoteState& now = remotes_.remotes[chan];
    const RemoteState& before = remotesBefore_.remotes[chan];
    if (!now.connected) return 0;
    // A Remote that was not connected counts as having had no buttons down, so one that connects
    // with a button held reports a press.
    const u32 was = before.connected ? before.buttons : 0;
    return now.buttons & ~was & kRemoteButtons;
}

s32 Controllers::read(int chan, WPADData* data) const {
    if (chan < 0 || chan >= kRemotes) {
        std::memset(data, 0, sizeof *data);
        return kNoController;
    }
    const RemoteState& before = remotesBefore_.remotes[chan];
    fillRecord(remotes_.remotes[chan], before.connected ? before.buttons : 0, data);
    return remotes_.remotes[chan].connected ? 0 : kNoController;
}

// With buttons 0x5 now and 0x6 before, btns_d is 0x1 (newly pressed) and btns_u is 0x2 (just
// released).
void fillRecord(const RemoteState& remote, u32 buttonsBefore, WPADData* data) {
    std::memset(data, 0, sizeof *data);
    if (!remote.connected) return;
    for (int i = 0; i < 4; i++) data->ir.dot[i] = remote.dots[i];
    data->accel = remote.accel;
    data->btns_h = remote.buttons;
    data->btns_l = buttonsBefore;
    data->btns_d = remote.buttons & ~buttonsBefore;
    data->btns_u = buttonsBefore & ~remote.buttons;
}

}  // namespace vantrel

using vantrel::controllers;

u32 PAD_Init(void) {
    return 1;
}
u32 PAD_ScanPads(void) {
    controllers().samplePadAndRemotes();
    return 1;
}
u16 PAD_ButtonsDown(int pad) {
    return controllers().padDown(pad);
}

s32 WPAD_Init(void) {
    controllers().startup();
    return 0;
}
s32 WPAD_SetDataFormat(s32 chan, s32) {
    return chan >= 0 && chan < vantrel::kRemotes ? 0 : -1;
}
s32 WPAD_ScanPads(void) {
    controllers().showRemotes();
    return 0;
}
u32 WPAD_ButtonsDown(s32 chan) {
    return controllers().remoteDown(chan);
}
s32 WPAD_Read(s32 chan, WPADData* data) {
    return controllers().read(chan, data);
}
