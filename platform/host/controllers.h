// Controller state behind the WPAD_* and PAD_* calls: one sample a frame from the chosen
// input source, and the sample before it for the edges. PAD_ScanPads takes the frame's
// sample, pad and Remotes at once, so that WPAD_ScanPads right after it shows the same one.
#pragma once

#include <functional>

#include "input/sample.h"
#include "input/source.h"

namespace vantrel {

class Controllers {
   public:
    using Tap = std::function<void(const Sample&, bool atStartup)>;

    void attach(InputSource* source, Tap tap);
    // Reads what start-up sees, once; later calls do nothing.
    void startup();
    // The start of a frame (PAD_ScanPads): the next sample from the source, pad and Remotes;
    // the pad's half shows at once. Ends the program when the source has nothing more.
    void samplePadAndRemotes();
    // The Remotes' half of the same sample (WPAD_ScanPads); their edges are against the
    // previous one.
    void showRemotes();

    // This frame's sample as the source gave it (all its buttons, before any edge).
    const Sample& frameSample() const { return pending_; }

    u16 padDown(int port) const;
    u32 remoteDown(int chan) const;
    // 0, or kNoController with an all-zero record.
    s32 read(int chan, WPADData* data) const;
    static constexpr s32 kNoController = -1;

   private:
    InputSource* source_ = nullptr;
    Tap tap_;
    void keepStartupView(Sample& first) const;

    bool started_ = false;
    bool scanned_ = false;  // a frame's sample has been taken
    Sample pending_;        // the newest sample taken from the source
    Sample remotes_;        // what WPAD_* report: the Remotes of the last WPAD_ScanPads
    Sample remotesBefore_;
    u16 pad_ = 0;
    u16 padBefore_ = 0;
};

Controllers& controllers();

// Fills a whole record as the console does: all zero for a Remote that is not connected.
void fillRecord(const RemoteState& remote, u32 buttonsBefore, WPADData* data);

}  // namespace vantrel
