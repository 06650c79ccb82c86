/*
 * Runs the pen as the desktop's pointer in a frame loop with two states, calibrating and pointing,
 * told apart by one flag. Each frame scans the pads, reads the Remotes into the tracker and then
 * handles the current state. Calibrating gives way to pointing when four touches make a usable
 * warp or a kept calibration passes its checks; A goes back. While pointing, a single light's
 * position passes through the smoothing filter and the gestures to become pointer events. The loop
 * never returns: it ends by an exception, and DesktopMode::run releases held buttons before
 * passing that on.
 */
#include "desktop/desktop_mode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <thread>

#include "desktop/board.h"
#include "files/folder.h"
#include "files/png_file.h"
#include "lesson/resume.h"
#include "pad.h"
#include "paths.h"
#include "program_end.h"
#include "watch/system_watch.h"
#include "wpad.h"

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPreferredCamera = 1;  // Wiimote #2, the board's camera
constexpr size_t kLineChars = 60;    // the calibration screen's lines, at most

std::string placeText(const ScreenPlace& p) {
    return std::to_string(p.width) + "x" + std::to_string(p.height) + "+" + std::to_string(p.x) +
           "+" + std::to_string(p.y);
}

std::string screenText(const StoredScreen& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + "+" + std::to_string(s.x) +
           "+" + std::to_string(s.y);
}

StoredScreen storedScreenOf(const ScreenPlace& p) {
    return {p.width, p.height, p.x, p.y};
}

// Words into lines the screen's text block holds.
void wrapInto(const std::string& text, std::vector<std::string>* lines) {
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(i, end - i);
        // A line of 55 characters takes a word of 4 (55 + 1 + 4 = 60), but a word of 5 starts the
        // next line. A word longer than the limit, such as a long path, is not cut and gets a line
        // to itself.
        if (!line.empty() && line.size() + 1 + word.size() > kLineChars) {
            lines->push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        i = end + 1;
    }
    if (!line.empty()) lines->push_back(line);
}

bool connected(int channel) {
    WPADData data;
    return WPAD_Read(channel, &data) == 0;
}

// The camera Remote as the resume checks look at it.
RemoteState remoteNow(int channel) {
    WPADData data;
    RemoteState remote;
    remote.connected = WPAD_Read(channel, &data) == 0;
    remote.accel = data.accel;
    for (int i = 0; i < 4; i++) remote.dots[i] = data.ir.dot[i];
    return remote;
}

bool pushed(u32 buttons) {
    for (int c = 0; c < kRemotes; c++)
        if (WPAD_ButtonsDown(c) & buttons) return true;
    return false;
}

}  // namespace

std::string screenCalibrationName(const ScreenPlace& place) {
    return "calibration-desktop-" + placeText(place);
}

struct DesktopMode::Impl {
    DesktopSettings settings;
    DesktopContext context;
    OneEuroFilter filter;
    std::unique_ptr<PenGestures> gestures;
    std::vector<u16> picture;
    std::vector<PointerEvent> events;
    long frame = 0;
    int camera = kPreferredCamera;
    bool calibrating = true;
    int keptCamera = -1;  // a calibration of this screen is kept, made with this camera
    std::string status;   // what the calibration screen says of the last thing that failed
    Clock::time_point nextFrame{};

    // The filter and the picture are sized from the member context, since c has been moved from by
    // then; context must therefore stay declared before both. The picture starts white (0xffff in
    // RGB565), which is what writePicture saves if no calibration screen was drawn.
    Impl(const DesktopSettings& s, DesktopContext c)
        : settings(s),
          context(std::move(c)),
          filter(smoothingSettings(s.smoothing), kDesktopFramesPerSecond, context.place.height),
          picture(
              static_cast<size_t>(context.place.width) * static_cast<size_t>(context.place.height),
              0xffff) {
        newGestures();
    }

    void newGestures() {
        GestureSettings g;
        g.framesPerSecond = kDesktopFramesPerSecond;
        g.dwellSeconds = settings.dwellSeconds;
        // A hundredth of the screen's height, but at least 3: 1080 gives 10, while 200 gives 2 and
        // so 3.
        g.slopPixels = std::max(3, context.place.height / 100);
        gestures = std::make_unique<PenGestures>(g);
    }

    void say(const std::string& text) { *context.messages << "vantrel: " << text << "\n"; }

    void tell(const std::string& text) {
        say(text);
        status = text;
    }

    // --- Which Remote is the camera ---

    // The camera channel of the calibration kept for this screen, or -1 when there is none.
    int keptChannel() const {
        if (context.calibrationPath.empty()) return -1;
        const CalibrationRead read = readCalibration(context.calibrationPath);
        // The stored screen is optional, and an empty one does not equal a real screen, so a
        // calibration made for the board also gives -1.
        if (!read.calibration || read.calibration->screen != storedScreenOf(context.place))
            return -1;
        return read.calibration->cameraChannel;
    }

    // Prefers the kept calibration's camera, because comeBack refuses any other. With no Remote
    // connected the current channel stays, so the result may be a channel without one.
    int pickCamera() const {
        if (keptCamera >= 0 && connected(keptCamera)) return keptCamera;
        if (connected(kPreferredCamera)) return kPreferredCamera;
        for (int c = 0; c < kRemotes; c++)
            if (connected(c)) return c;
        return camera;
    }

    void useCamera(int channel) {
        camera = channel;
        if (context.keys != nullptr) context.keys->setCamera(channel);
        boardStartTracking(channel);
    }

    // --- Calibrating ---

    void beginCalibration() {
        calibrating = true;
        status.clear();
        // Read before pickCamera, which chooses by it, and read again at each start because a
        // calibration may have been kept since.
        keptCamera = keptChannel();
        useCamera(pickCamera());
        boardStartCalibration();
        if (context.window != nullptr) context.window->open(context.place);
    }

    void calibrationFrame() {
        // Until a touch is taken the camera may still change: the first Remote to connect.
        if (boardTouchesDone() == 0 && !connected(camera)) {
            // Once a touch is taken the camera stays: touches seen by one camera cannot be joined
            // with those of another.
            const int now = pickCamera();
            if (now != camera && connected(now)) {
                useCamera(now);
                boardStartCalibration();
            }
        }
        if (pushed(WPAD_BUTTON_A) && boardCameraConnected()) {
            // Tracking restarts along with the pass, so that the background is learnt anew from
            // what the camera sees now.
            boardStartTracking(camera);
            boardStartCalibration();
            status.clear();
        } else if (pushed(WPAD_BUTTON_2)) {
            comeBack();
            // comeBack has already closed the window and set the warp, so the capture must not run
            // in this frame. After a refusal calibrating is still true and the frame goes on.
            if (!calibrating) return;
        }
        if (boardCalibrationFrame()) finishCalibration();
        if (calibrating) drawCalibration();
    }

    void drawCalibration() {
        const ScreenPlace& p = context.place;
        std::vector<std::string> lines = {
            "Calibrating the screen (" + std::to_string(p.width) + " x " +
                std::to_string(p.height) + ") for the pen.",
            "Touch the yellow square with your lightpen.",
            "Press A at any time to calibrate again, HOME to stop.",
        };
        if (keptCamera >= 0) lines.push_back("Press 2 (or C) to use the last calibration kept.");
        if (!boardCameraConnected()) lines.push_back("Please connect the camera Wii Remote.");
        const std::string refusal = boardRefusal();
        // The reason for a refused touch hides status until a touch is taken; status then shows
        // again if it is still set.
        if (!refusal.empty() || !status.empty()) {
            lines.emplace_back();
            wrapInto(refusal.empty() ? status : refusal, &lines);
        }
        boardDrawCalibration(picture.data(), p.width, p.height, lines);
        if (context.window != nullptr) context.window->show(picture.data());
    }

    void finishCalibration() {
        if (!boardWarpUsable()) {
            tell(
                "Those four touches make no calibration (three of them lie on one line): touch "
                "the targets again");
            boardStartTracking(camera);
            boardStartCalibration();
            return;
        }
        // The order matters: the calibration is stored while the finished pass still stands,
        // tracking then resets the warp, and boardKeepCalibration puts it back.
        keepCalibration();
        // What the camera sees now, with the pen lifted, is background from here on.
        boardStartTracking(camera);
        boardKeepCalibration();
        startPointing("calibrated");
    }

    void keepCalibration() {
        if (context.calibrationPath.empty()) return;
        std::string error;
        std::optional<StoredCalibration> kept = completedCalibration(watchSystem(), &error);
        // Each step runs only if the one before worked, so the message carries the error of the
        // step that failed. Folders are made only for the default path. A failure is reported but
        // does not stop the pen being used with this calibration.
        bool stored = kept.has_value();
        if (stored) kept->screen = storedScreenOf(context.place);
        if (stored && context.calibrationPathIsDefault)
            stored = makeFolders(folderOf(context.calibrationPath), 0700, &error);
        if (stored) stored = writeCalibration(context.calibrationPath, *kept, &error);
        if (stored)
            say("calibration kept in " + context.calibrationPath +
                "; 2 (or C) on the calibration screen comes back to it");
        else
            say("cannot keep the calibration in " + context.calibrationPath + ": " + error);
    }

    // Every refusal leaves through tell with calibrating still true; only startPointing at the end
    // clears the flag, which is how calibrationFrame knows the outcome. The touches already taken
    // in the current pass stay valid until then.
    void comeBack() {
        const std::string& path = context.calibrationPath;
        if (path.empty()) return tell(context.whyNoCalibration);
        const CalibrationRead read = readCalibration(path);
        if (read.missing)
            return tell("There is no calibration of this screen kept yet (" + path +
                        "): touch the targets");
        if (!read.calibration)
            return tell("Ignoring the calibration kept in " + path + ": " + read.problem);
        const StoredCalibration& kept = *read.calibration;
        const std::string cannot = "Cannot go back to the calibration kept in " + path + ": ";
        if (!kept.screen)
            return tell(cannot + "it was made for the board, not this screen: touch the targets");
        if (*kept.screen != storedScreenOf(context.place))
            return tell(cannot + "it was made for another screen (" + screenText(*kept.screen) +
                        "): touch the targets");
        if (kept.cameraChannel != camera)
            return tell(cannot + "it was made with Wiimote #" +
                        std::to_string(kept.cameraChannel + 1) +
                        " as the camera, and the camera is Wiimote #" + std::to_string(camera + 1) +
                        ": touch the targets");
        const std::string refusal = resumeRefusal(kept, watchSystem(), remoteNow(camera));
        if (!refusal.empty()) return tell(refusal);
        // The kept warp is set after tracking has started, because starting puts the warp back to
        // the identity.
        boardStartTracking(camera);
        boardUseCalibration(kept);
        startPointing("back to the calibration kept in " + path);
    }

    // --- Pointing ---

    void startPointing(const std::string& how) {
        calibrating = false;
        status.clear();
        if (context.window != nullptr) context.window->close();
        filter.reset();
        newGestures();
        say(how + "; the pen is the pointer on the screen " + placeText(context.place) +
            " (HOME on a Remote or Ctrl-C ends, A calibrates again, B makes the next touch a "
            "right click)");
    }

    void pointerFrame() {
        if (pushed(WPAD_BUTTON_A) && boardCameraConnected()) {
            // A button held by the pen is let go before the calibration window covers the desktop.
            // The picture is drawn in this same frame because open leaves the window black.
            releaseAll();
            beginCalibration();
            drawCalibration();
            return;
        }
        if (pushed(WPAD_BUTTON_B)) gestures->armRightClick();
        const PenReading pen = boardPen();
        events.clear();
        switch (pen.seen) {
            case PenReading::Seen::kOne:
                gestures->frame(pixelOf(pen), &events);
                break;
            case PenReading::Seen::kNone:
                // A lost pen ends the smoothing, so the next touch starts at its own place instead
                // of being pulled from the last one.
                filter.reset();
                gestures->frame(std::nullopt, &events);
                break;
            case PenReading::Seen::kMore:
                // Several lights do not tell where the pen is: the filter keeps its state and no
                // event is sent in this frame.
                gestures->unsureFrame();
                break;
        }
        if (!events.empty()) context.pointer->send(events, frame);
    }

    // Off the screen the pen is at its nearest edge.
    ScreenPixel pixelOf(const PenReading& pen) {
        // With a width of 1920, right is 1919: u = 0.5 gives 960, and u = 1.2 gives 2304, clamped
        // to 1919. Clamping before the filter keeps far-off readings from dragging the smoothed
        // point; clamping again after it keeps the pixel on the screen.
        const double right = context.place.width - 1, bottom = context.place.height - 1;
        const FilterPoint raw{std::clamp(pen.u * context.place.width, 0.0, right),
                              std::clamp(pen.v * context.place.height, 0.0, bottom)};
        const FilterPoint p = filter.filter(raw);
        return {static_cast<int>(std::floor(std::clamp(p.x, 0.0, right))),
                static_cast<int>(std::floor(std::clamp(p.y, 0.0, bottom)))};
    }

    void releaseAll() {
        events.clear();
        gestures->releaseAll(&events);
        if (!events.empty()) context.pointer->send(events, frame);
    }

    // --- The frames ---

    void endFrame() {
        if (context.endOfFrame) context.endOfFrame();
        if (!context.paced) return;
        const Clock::duration period =
            std::chrono::nanoseconds(1'000'000'000 / kDesktopFramesPerSecond);
        // Here nextFrame still holds the last deadline. With a period of 20 ms, say, and a
        // deadline at 100, arriving at 115 waits until 120, while arriving at 125 is over a period
        // late and waits until 145.
        const Clock::time_point now = Clock::now();
        // A frame that came late does not make the next ones hurry.
        nextFrame = now - nextFrame > period ? now + period : nextFrame + period;
        std::this_thread::sleep_until(nextFrame);
    }

    [[noreturn]] void run() {
        WPAD_Init();
        for (int c = 0; c < kRemotes; c++) WPAD_SetDataFormat(c, WPAD_FMT_BTNS_ACC_IR);
        beginCalibration();
        nextFrame = Clock::now();
        for (;;) {
            PAD_ScanPads();
            WPAD_ScanPads();
            frame++;
            // The normal way out, checked in both states before the frame's work; the exception
            // passes through DesktopMode::run.
            if ((PAD_ButtonsDown(0) & PAD_BUTTON_START) || pushed(WPAD_BUTTON_HOME))
                throw ProgramEnd{kExitOk, ""};
            boardReadRemotes();
            if (calibrating)
                calibrationFrame();
            else
                pointerFrame();
            endFrame();
        }
    }
};

DesktopMode::DesktopMode(const DesktopSettings& settings, DesktopContext context)
    : impl_(std::make_unique<Impl>(settings, std::move(context))) {}

DesktopMode::~DesktopMode() = default;

void DesktopMode::run() {
    try {
        impl_->run();
    } catch (...) {
        // No button is left held down on the desktop, however the mode ends.
        impl_->releaseAll();
        throw;
    }
}

// During pointing the picture is still the last calibration screen, since nothing else draws into
// it.
void DesktopMode::writePicture(const std::string& path) const {
    std::string error;
    if (!writePng(path, impl_->picture.data(), impl_->context.place.width,
                  impl_->context.place.height, &error, PngUse::kKept))
        throw ProgramEnd{kExitFailure, "cannot write " + path + ": " + error};
}

}  // namespace vantrel
